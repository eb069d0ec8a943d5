#pragma once

#include "Backend/APIClient.h"
#include "Core/Async/Tasks.h"
#include "Models/NoteSummary.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>

namespace Velto {

/// The notes list: the first page of the user's notes, without dictations,
/// and the ids of notes in which nothing was heard. Polling while notes are
/// processed, deleting the silent notes and the note details are not built
/// yet; refresh() is what the root object and the pages call.
class NotesStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY notesChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    /// The sentence of the last failure, empty when none.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
public:
    static constexpr int pageSize = 50;

    explicit NotesStore(APIClient api, QObject *parent = nullptr);

    QList<NoteSummary> notes() const { return m_notes; }
    int count() const { return int(m_notes.size()); }
    /// Notes found to have heard nothing since the user signed in; only
    /// reset() shrinks it.
    QSet<QString> unheard() const { return m_unheard; }
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    QString error() const { return m_error; }

    /// Loads the first page and replaces the list. Does nothing while a
    /// refresh is under way. A failure keeps the list; its sentence shows
    /// only while no list was loaded, except an ended session, which always
    /// shows. Runs under the store's work handle: a reset() while it waits
    /// makes it throw Cancelled and change nothing.
    QCoro::Task<> refresh();
    /// Cancels the store's work and forgets the list, the silent notes, the
    /// loaded flag and the error (sign-out, change of user).
    void reset();

signals:
    void notesChanged();
    void unheardChanged();
    void loadingChanged();
    void loadedChanged();
    void errorChanged();

private:
    void setLoading(bool loading);
    void setError(const QString &error);

    APIClient m_api;
    QList<NoteSummary> m_notes;
    QSet<QString> m_unheard;
    bool m_loading = false;
    bool m_loaded = false;
    QString m_error;
    /// The current user's work; reset() replaces it, which cancels it.
    TaskHandle m_work{CancelSource{}};
};

} // namespace Velto
