#pragma once

#include "Backend/APIClient.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>

namespace Velto {

/// The action items of the user's notes. Loading is not built yet: the
/// store stays empty until the tasks page is; reset() is what sign-out uses.
class TasksStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool notesLoaded READ notesLoaded NOTIFY changed)
public:
    explicit TasksStore(APIClient api, QObject *parent = nullptr);

    QList<QJsonObject> tasks() const { return m_tasks; }
    QList<QJsonObject> meetings() const { return m_meetings; }
    bool loaded() const { return m_loaded; }
    bool failed() const { return m_failed; }
    bool notesLoaded() const { return m_notesLoaded; }

    /// Empties the tasks and meetings and clears the flags (sign-out).
    void reset();

signals:
    void changed();

private:
    APIClient m_api;
    QList<QJsonObject> m_tasks;
    QList<QJsonObject> m_meetings;
    bool m_loaded = false;
    bool m_failed = false;
    bool m_notesLoaded = false;
};

} // namespace Velto
