#include "Features/Notes/NotesStore.h"

#include "Backend/Endpoints.h"
#include "Core/Json/JsonDecode.h"

#include <QtCore/QPointer>

namespace Velto {

namespace {
Endpoint<NotesList> firstPage()
{
    return Endpoints::notes(NotesStore::pageSize, std::nullopt, true);
}
} // namespace

NotesStore::NotesStore(APIClient api, QObject *parent) : QObject(parent), m_api(std::move(api)) {}

QCoro::Task<> NotesStore::refresh()
{
    if (m_loading)
        co_return;
    setLoading(true);
    QPointer<NotesStore> self(this);
    const APIClient api = m_api;
    const CancelToken token = m_work.token();
    std::optional<NotesList> page;
    std::optional<QString> failure;
    bool unauthorized = false;
    try {
        page = co_await api.send(firstPage(), token);
    } catch (const Cancelled &) {
        // reset() already put the loading flag and the list right.
        throw;
    } catch (const APIError &e) {
        unauthorized = e.kind() == APIError::Kind::Unauthorized;
        failure = e.description();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    // An answer that lands in the same turn as a reset belongs to the last user.
    token.throwIfCancelled();
    if (page) {
        QList<NoteSummary> heard;
        QSet<QString> unheard = self->m_unheard;
        for (const NoteSummary &note : page->items) {
            if (note.platform() == NotePlatform::dictation)
                continue;
            if (note.heardNothing())
                unheard.insert(note.id);
            else
                heard << note;
        }
        if (self->m_notes != heard) {
            self->m_notes = heard;
            emit self->notesChanged();
        }
        if (self->m_unheard != unheard) {
            self->m_unheard = unheard;
            emit self->unheardChanged();
        }
        if (!self->m_loaded) {
            self->m_loaded = true;
            emit self->loadedChanged();
        }
        self->setError(QString());
    } else if (unauthorized) {
        self->setError(QStringLiteral("Your session has ended. Sign in again."));
    } else if (!self->m_loaded) {
        self->setError(*failure);
    }
    self->setLoading(false);
}

void NotesStore::reset()
{
    m_work = TaskHandle(CancelSource{});
    if (!m_notes.isEmpty()) {
        m_notes.clear();
        emit notesChanged();
    }
    if (!m_unheard.isEmpty()) {
        m_unheard.clear();
        emit unheardChanged();
    }
    if (m_loaded) {
        m_loaded = false;
        emit loadedChanged();
    }
    setError(QString());
    setLoading(false);
}

void NotesStore::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void NotesStore::setError(const QString &error)
{
    if (m_error == error)
        return;
    m_error = error;
    emit errorChanged();
}

} // namespace Velto
