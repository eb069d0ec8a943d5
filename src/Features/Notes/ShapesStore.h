#pragma once

#include "Backend/APIClient.h"
#include "Core/Async/Tasks.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <optional>

namespace Velto {

class NotesStore;

/// Summary shapes and the summary versions of notes. Fetching and
/// generating are not built yet; the store holds its place in the wiring
/// and forgets everything at sign-out.
class ShapesStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasLibrary READ hasLibrary NOTIFY changed)
public:
    explicit ShapesStore(APIClient api, QObject *parent = nullptr);

    /// The notes store, a weak link set once by the root object.
    NotesStore *notes() const;
    void setNotes(NotesStore *notes);

    bool hasLibrary() const { return m_library.has_value(); }

    /// Cancels running work and forgets the library, its fetch time, the
    /// versions and the streams (sign-out).
    void reset();

signals:
    void changed();

private:
    APIClient m_api;
    QPointer<NotesStore> m_notes;
    std::optional<QJsonObject> m_library;
    std::optional<QDateTime> m_fetchedAt;
    QHash<QString, QJsonObject> m_versions;
    TaskHandle m_work;
};

} // namespace Velto
