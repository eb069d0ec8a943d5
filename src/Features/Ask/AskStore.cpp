/*
 * Holds the conversations by key, streams answers into them, and sends the user's changes to the
 * service. A question goes from send() through start() to answer(), which applies events to the
 * conversation and ends by closing its turn and reloading the saved list. Renames, deletions and
 * task ticks show at once and are put back when the request fails. Background work holds a
 * QPointer to the store and a cancel token, and checks them after waiting before it touches shared
 * state. reset() cancels that work before it empties the store.
 */
#include "Features/Ask/AskStore.h"

#include "Features/Ask/AttachmentFile.h"

#include "Backend/Endpoints.h"
#include "Models/NoteTaskTicks.h"
#include "Models/TextUnits.h"
#include "Platform/Network/FilePut.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrent>
#include <QtCore/QFileInfo>
#include <QtCore/QTimeZone>

#include <algorithm>

namespace Velto {

namespace {

// The key of the Ask page's own conversation. Others, such as a scope's in clear(), live in the
// same map under their own keys.
const QString kPage = QStringLiteral("page");

QString timeZone()
{
    return QString::fromUtf8(QTimeZone::systemTimeZoneId());
}

QString sizeNotice(const QString &name)
{
    return u'"' + name + QStringLiteral("\" is over the 10 MB limit.");
}

QString couldNotStart()
{
    return QStringLiteral("Couldn't start that upload.");
}

// Sends a request whose answer is ignored; true when it was refused or
// could not be made (an id that is no path segment). A cancelled send
// throws Cancelled. `make` is a named local of the awaiting caller.
QCoro::Task<bool> refused(APIClient api, const std::function<Endpoint<Empty>()> &make, CancelToken work)
{
    try {
        const Endpoint<Empty> endpoint = make();
        co_await api.send(endpoint, work);
    } catch (const Cancelled &) {
        // Passed on, so that a caller does not take a cancelled send for a refusal and roll its
        // change back.
        throw;
    } catch (const std::exception &) {
        co_return true;
    }
    co_return false;
}

QString localPath(const QUrl &url)
{
    // A file URL gives its local path, and a URL without a scheme, such as "/tmp/a.pdf", gives its
    // path as it stands. Any other scheme gives an empty string, which attach() reports as a file
    // it can't read.
    return url.isLocalFile() || url.scheme().isEmpty() ? (url.isLocalFile() ? url.toLocalFile() : url.path())
                                                       : QString();
}

} // namespace

// Doubles as the list of accepted files: attach() refuses a suffix that has no entry here. The
// keys are lower case because the suffix is lowered before the lookup, so "Report.PDF" is found
// under "pdf".
const QHash<QString, QString> &AskStore::fileTypes()
{
    static const QHash<QString, QString> types{
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("docx"),
         QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document")},
        {QStringLiteral("txt"), QStringLiteral("text/plain")},
        {QStringLiteral("text"), QStringLiteral("text/plain")},
        {QStringLiteral("log"), QStringLiteral("text/plain")},
        {QStringLiteral("md"), QStringLiteral("text/markdown")},
        {QStringLiteral("markdown"), QStringLiteral("text/markdown")},
        {QStringLiteral("csv"), QStringLiteral("text/csv")},
    };
    return types;
}

AskStore::AskStore(APIClient api, QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_work(CancelSource{}), m_put(std::make_shared<Platform::FilePut>([] {
          // The upload address carries its own permission; a minute without
          // any data moving ends the transfer.
          Platform::FilePut::Limits limits;
          limits.stall = std::chrono::seconds(60);
          limits.afterSend = std::chrono::seconds(60);
          limits.transferTimeout = std::chrono::seconds(60);
          return limits;
      }()))
{
}

AskStore::~AskStore()
{
    // As in reset(): the work first, so an answer that resumes on its
    // cancellation starts nothing new.
    m_work.cancel();
    std::map<QString, Stream> streams = std::exchange(m_streams, {});
    streams.clear();
    m_threadLoad.cancel();
}

void AskStore::setNotes(NoteTaskTicks *notes)
{
    m_notes = notes;
}

void AskStore::setFocusRequest(const QUuid &request)
{
    if (m_focusRequest == request)
        return;
    m_focusRequest = request;
    emit focusRequestChanged();
}

void AskStore::setComposerFocusRequest(const QUuid &request)
{
    // Repeating the same id signals nothing, so asking for the focus again takes a fresh id, as
    // newChat() makes.
    if (m_composerFocusRequest == request)
        return;
    m_composerFocusRequest = request;
    emit composerFocusRequestChanged();
}

void AskStore::setNotice(const std::optional<QString> &notice)
{
    if (m_notice == notice)
        return;
    m_notice = notice;
    emit noticeChanged();
}

// ---- conversations and answers ----

bool AskStore::isAsking(const QString &key) const
{
    const auto it = m_conversations.constFind(key);
    // The last turn is enough to look at, because start() stops the running answer under a key
    // before it appends another turn.
    return it != m_conversations.cend() && !it->turns.isEmpty() && it->turns.last().inProgress();
}

void AskStore::send(const QString &question)
{
    if (pageAsking() || uploading())
        return;
    QList<AskUpload> ready;
    QStringList ids;
    for (const AskUpload &u : m_pending) {
        // Both tests are needed: upload() stores the server id as soon as the record exists, well
        // before the file is ready. Failed uploads are left out of the question and stay in the
        // composer.
        if (u.state.kind == AskUpload::State::Kind::ready && u.serverID) {
            ready << u;
            ids << *u.serverID;
        }
    }
    const AskConversation current = page();
    // A saved conversation is continued by its thread id alone; the note is named only when the
    // question opens a new one.
    const std::optional<QString> noteID = current.threadID ? std::nullopt : current.noteID;
    QPointer<AskStore> self(this);
    // Runs when the first event of the answer arrives. Until then the chips stay in the composer,
    // so a question refused outright does not lose its files. On acceptance they move from the
    // pending list to the conversation's files, both looked up afresh because time has passed
    // since the send.
    start(question, kPage, noteID, ids, [self, ready] {
        if (!self)
            return;
        const auto it = self->m_conversations.find(kPage);
        if (it != self->m_conversations.end()) {
            for (const AskUpload &u : ready)
                it->files << AskFile{*u.serverID, u.name, u.size};
            emit self->conversationsChanged();
        }
        QList<AskUpload> left = self->m_pending;
        // Matched by local id, so a file attached after the question was sent keeps its chip.
        left.removeIf([&](const AskUpload &p) {
            return std::any_of(ready.cbegin(), ready.cend(), [&](const AskUpload &r) { return r.id == p.id; });
        });
        self->setPending(left);
    });
}

void AskStore::start(const QString &question, const QString &key, const std::optional<QString> &noteID,
                     const QStringList &attachmentIDs, std::function<void()> accepted)
{
    const QString trimmed = question.trimmed();
    // A blank question returns before stop(), so it leaves a running answer alone.
    if (trimmed.isEmpty())
        return;
    // One answer runs per key. The old turn has to be closed before the new one is appended,
    // because closeTurn() touches nothing but the last turn.
    stop(key);
    AskConversation &conversation = m_conversations[key];
    AskTurn turn;
    turn.question = trimmed;
    turn.askedAt = QDateTime::currentDateTimeUtc();
    conversation.turns << turn;
    conversation.hidden = false;

    // Filled in before the signal below: a slot may change m_conversations, after which the
    // reference `conversation` might no longer be valid.
    AskBody body;
    body.message = trimmed;
    body.threadId = conversation.threadID;
    body.noteId = conversation.threadID ? std::nullopt : noteID;
    body.tz = timeZone();
    if (!attachmentIDs.isEmpty())
        body.attachmentIds = attachmentIDs;
    emit conversationsChanged();

    const quint64 id = ++m_lastStream;
    // The entry is complete before the task starts, because the task may run at once and get as
    // far as acceptOnce() or askInNewConversation(), which read it.
    Stream &stream = m_streams[key];
    stream.id = id;
    stream.turn = turn.id;
    stream.accepted = std::move(accepted);
    stream.question = trimmed;
    stream.noteID = noteID;
    stream.attachmentIDs = attachmentIDs;
    TaskHandle handle =
        Velto::start([self = QPointer<AskStore>(this), key, id, turnId = turn.id, endpoint = Endpoints::ask(body)](
                         CancelToken cancel) { return self->answer(key, id, turnId, endpoint, cancel); });
    // The task may already have ended (and left `streams`) before it got here.
    const auto it = m_streams.find(key);
    // The id is compared as well as the key: askInNewConversation() may already have put a newer
    // stream under this key, and its handle must not be overwritten by this one.
    if (it != m_streams.end() && it->second.id == id)
        it->second.handle = std::move(handle);
}

// Reads events until the stream ends, fails or is cancelled, and keeps the outcome in `end`. What
// follows the loop then closes the turn, or asks the question again when its conversation is gone.
QCoro::Task<> AskStore::answer(QString key, quint64 id, QUuid turn, Endpoint<EventStream> endpoint, CancelToken cancel)
{
    QPointer<AskStore> self(this);
    // Taken before the first wait, since reset() puts a new source into m_work. A token fetched
    // later would belong to the new source and would not show that this answer was called off.
    const CancelToken work = m_work.token();
    const std::unique_ptr<ServerEventStream> stream = m_api.stream(endpoint);
    std::optional<AskTurn::State> end;
    bool first = true;
    bool threadGone = false;
    try {
        for (;;) {
            const std::optional<ServerEvent> event = co_await stream->next(cancel);
            if (!self)
                co_return;
            // Comes before the event is applied: stop() has already closed the turn by now, and a
            // late event must not add to it.
            if (cancel.isCancelled())
                break;
            if (!event) {
                end = AskTurn::State::done();
                break;
            }
            // The first event is the sign that the service took the question. The callback may
            // change the conversations, so the lookup below comes after it. Clearing `first` also
            // rules out the retry in a new conversation, since part of an answer may already be on
            // screen.
            if (std::exchange(first, false))
                self->acceptOnce(key, id);
            const auto it = self->m_conversations.find(key);
            if (it == self->m_conversations.end())
                continue;
            it->apply(*event);
            emit self->conversationsChanged();
        }
    } catch (const Cancelled &) {
    } catch (const APIError &e) {
        // A 404 before any answer, to a question that continues a saved
        // conversation: the service no longer has it (deleted on the web, or
        // lost in a restart). Asking again there could never work.
        threadGone = first && e.kind() == APIError::Kind::Server && e.status() == 404;
        end = AskTurn::State::failed(e.kind() == APIError::Kind::NotDeployed ? QStringLiteral(
                                         "Ask needs a newer Velto server. Try again after the next update.")
                                                                             : e.description());
    } catch (const std::exception &) {
        end = AskTurn::State::failed(AskTexts::couldNotAnswer());
    }
    if (!self)
        co_return;
    // A cancelled wait leaves `end` unset, and a cancellation that coincides with an error wins
    // over it, so the user sees a stopped turn and not a failed one.
    if (cancel.isCancelled() || !end)
        end = AskTurn::State::stopped();
    // On true this stream has been dropped and a new task owns the question. That task closes its
    // own turn and reloads the list, so nothing is left to do here.
    if (threadGone && !cancel.isCancelled() && self->askInNewConversation(key, id, turn))
        co_return;
    self->endAnswer(key, id, turn, *end);
    // After a reset the list must stay empty. A single stopped answer still reloads it, because
    // the service may have saved the conversation by then.
    if (work.isCancelled())
        co_return;
    co_await self->loadThreads();
}

// Repeats the question of `turn` without the thread id that the service no longer knows. Returns
// false, changing nothing, when the stream or turn is no longer the current one or there was no
// saved conversation; answer() then ends the turn as failed.
bool AskStore::askInNewConversation(const QString &key, quint64 id, const QUuid &turn)
{
    const auto stream = m_streams.find(key);
    const auto conversation = m_conversations.find(key);
    if (stream == m_streams.end() || stream->second.id != id || conversation == m_conversations.end()
        || conversation->turns.isEmpty() || conversation->turns.last().id != turn || !conversation->threadID)
        return false;
    const QString question = stream->second.question;
    const QStringList attachments = stream->second.attachmentIDs;
    // send() passes no note for a saved conversation, so the stream's note is empty in that case.
    // Falling back to the conversation's own note keeps the new conversation on the same note.
    const std::optional<QString> noteID = stream->second.noteID ? stream->second.noteID : conversation->noteID;
    // Moved out before dropStream() erases the entry. No event has arrived, so the callback has
    // not run yet, and it goes with the repeated question to settle the same attachments.
    std::function<void()> accepted = std::move(stream->second.accepted);
    dropStream(stream);
    // The earlier turns stay in sight; the question leaves the gone
    // conversation and opens a new one, which takes its place in the list.
    const QString gone = *conversation->threadID;
    // start() appends the question again, so its refused turn goes first. The thread id must be
    // cleared before start() as well, or the request would name the gone conversation once more.
    conversation->turns.removeLast();
    conversation->threadID.reset();
    conversation->title.reset();
    conversation->files.clear();
    QList<ChatThreadSummary> left = m_threads;
    if (left.removeIf([&](const ChatThreadSummary &t) { return t.id == gone; }) > 0)
        setThreads(left);
    start(question, key, noteID, attachments, std::move(accepted));
    // With turns A and B before the refused C, the list is A, B, C again and C is marked. When the
    // refused question was the sole turn, nothing stands above it to be set apart from.
    if (const auto it = m_conversations.find(key); it != m_conversations.end() && it->turns.size() > 1) {
        it->turns.last().startsAnew = true;
        // start() told of the new turn before it was marked.
        emit conversationsChanged();
    }
    setNotice(QStringLiteral("That conversation is no longer on the service, so your question started a new one."));
    return true;
}

void AskStore::acceptOnce(const QString &key, quint64 id)
{
    const auto it = m_streams.find(key);
    if (it == m_streams.end() || it->second.id != id)
        return;
    // The callback is taken out before it is called, so a second call for the same stream finds it
    // empty.
    if (std::function<void()> accepted = std::exchange(it->second.accepted, {}))
        accepted();
}

void AskStore::endAnswer(const QString &key, quint64 id, const QUuid &turn, const AskTurn::State &state)
{
    // Only its own entry and its own turn: a newer question under the same
    // key has a task and a turn of its own.
    const auto it = m_streams.find(key);
    if (it != m_streams.end() && it->second.id == id)
        dropStream(it);
    // After stop() the entry is gone and the turn closed, so neither step has an effect and the
    // turn stays stopped.
    closeTurn(key, turn, state);
}

void AskStore::closeTurn(const QString &key, const QUuid &turn, const AskTurn::State &state)
{
    const auto it = m_conversations.find(key);
    // Closing twice is harmless: a turn that has ended, or is no longer the last, is left as it
    // is.
    if (it == m_conversations.end() || it->turns.isEmpty() || it->turns.last().id != turn
        || !it->turns.last().inProgress())
        return;
    it->finish(state);
    emit conversationsChanged();
}

void AskStore::dropStream(std::map<QString, Stream>::iterator it)
{
    // Cancelling may resume the task at once, and it looks at `streams`
    // as it ends: the entry is gone before the handle is cancelled.
    TaskHandle handle = std::move(it->second.handle);
    m_streams.erase(it);
    handle.cancel();
}

void AskStore::stop(const QString &key)
{
    const auto it = m_streams.find(key);
    if (it == m_streams.end())
        return;
    // Copied first, because dropStream() erases the entry that holds it.
    const QUuid turn = it->second.turn;
    // The task applies nothing more; its turn ends here, so what the user
    // sees stops when they asked.
    dropStream(it);
    closeTurn(key, turn, AskTurn::State::stopped());
}

void AskStore::clear(const AskScope &scope)
{
    const QString key = scope.key();
    stop(key);
    if (m_conversations.remove(key))
        emit conversationsChanged();
}

void AskStore::newChat()
{
    stop(kPage);
    // A saved conversation still loading is called off too, so that its answer does not land in
    // the fresh chat.
    m_threadLoad.cancel();
    if (m_conversations.remove(kPage))
        emit conversationsChanged();
    discardPending();
    setComposerFocusRequest(QUuid::createUuid());
}

void AskStore::discardPending()
{
    // The copy outlives the emptied list and supplies the ids to delete. An upload without a
    // server id is not lost: upload() finds its chip gone once the record is created, and deletes
    // the record itself.
    const QList<AskUpload> was = m_pending;
    setPending({});
    for (const AskUpload &u : was)
        if (u.serverID)
            deleteAttachment(*u.serverID);
}

void AskStore::reset()
{
    // The work first, so a cancelled answer that resumes at once finds its
    // store reset and loads nothing; the streams are moved out before they
    // are cancelled, since each task looks at them as it ends.
    m_work = TaskHandle(CancelSource{});
    std::map<QString, Stream> streams = std::exchange(m_streams, {});
    streams.clear();
    m_threadLoad = TaskHandle();
    if (!m_conversations.isEmpty()) {
        m_conversations.clear();
        emit conversationsChanged();
    }
    setThreads({});
    setThreadsState({});
    // Loads with older tickets are out of date from here on. The newest one has an equal ticket
    // and would pass that test, but its cancelled token stops it.
    m_appliedThreadsLoad = m_lastThreadsLoad;
    setPending({});
    setNotice(std::nullopt);
    setNoteBoxFocused(false);
}

// ---- saved conversations ----

void AskStore::setThreads(const QList<ChatThreadSummary> &threads)
{
    if (m_threads == threads)
        return;
    m_threads = threads;
    emit threadsChanged();
}

void AskStore::setThreadsState(const AskThreadsState &state)
{
    if (m_threadsState == state)
        return;
    m_threadsState = state;
    emit threadsStateChanged();
}

QCoro::Task<> AskStore::loadThreads()
{
    QPointer<AskStore> self(this);
    // The loading state shows only when there is no list yet; a refresh leaves the present list in
    // view.
    if (m_threads.isEmpty()
        && (m_threadsState.kind == AskThreadsState::Kind::idle || m_threadsState.kind == AskThreadsState::Kind::failed))
        setThreadsState({AskThreadsState::Kind::loading, {}});
    // Loads can overlap, for example after an answer and on opening the sheet, and their answers
    // can arrive out of order. If ticket 3 has been applied, a late answer to ticket 2 is dropped;
    // if 2 comes first, both are applied in turn.
    const quint64 ticket = ++m_lastThreadsLoad;
    const CancelToken work = m_work.token();
    const APIClient api = m_api;
    std::optional<ChatThreadList> list;
    std::optional<APIError> failure;
    bool other = false;
    try {
        list = co_await api.send(Endpoints::chatThreads<ChatThreadList>(), work);
    } catch (const Cancelled &) {
        co_return;
    } catch (const APIError &e) {
        failure = e;
    } catch (const std::exception &) {
        other = true;
    }
    if (!self || work.isCancelled() || ticket < self->m_appliedThreadsLoad)
        co_return;
    if (list) {
        self->m_appliedThreadsLoad = ticket;
        self->setThreads(list->items);
        self->setThreadsState({AskThreadsState::Kind::loaded, {}});
    } else if (failure && failure->kind() == APIError::Kind::NotDeployed) {
        // Reported even over a list already shown, unlike other failures, which show only when
        // there is no list to keep.
        self->m_appliedThreadsLoad = ticket;
        self->setThreadsState(AskThreadsState::failed(QStringLiteral("Conversations need a newer Velto server.")));
    } else if (self->m_threads.isEmpty()) {
        self->m_appliedThreadsLoad = ticket;
        self->setThreadsState(AskThreadsState::failed(
            failure && !other ? failure->description() : QStringLiteral("Could not load your conversations.")));
    }
}

void AskStore::openThread(const QString &id)
{
    const auto current = m_conversations.constFind(kPage);
    // Picking the conversation already open does nothing. One whose load failed has no turns and
    // is not loading, so it passes this test and is loaded again.
    if (current != m_conversations.cend() && current->threadID == id && (!current->turns.isEmpty() || current->loading))
        return;
    stop(kPage);
    discardPending();
    AskConversation loading;
    loading.threadID = id;
    for (const ChatThreadSummary &t : m_threads) {
        if (t.id == id) {
            loading.title = t.title;
            loading.noteID = t.noteId;
            loading.noteTitle = t.noteTitle;
            break;
        }
    }
    loading.loading = true;
    m_conversations.insert(kPage, loading);
    emit conversationsChanged();
    m_threadLoad = Velto::start(
        [self = QPointer<AskStore>(this), id](CancelToken cancel) { return self->loadThread(id, cancel); });
}

QCoro::Task<> AskStore::loadThread(QString id, CancelToken cancel)
{
    QPointer<AskStore> self(this);
    const APIClient api = m_api;
    std::optional<ChatThreadDetail> detail;
    std::optional<APIError> failure;
    try {
        detail = co_await api.send(Endpoints::chatThread<ChatThreadDetail>(id), cancel);
    } catch (const Cancelled &) {
        co_return;
    } catch (const APIError &e) {
        failure = e;
    } catch (const std::exception &) {
        // An id that cannot name a conversation (".."): no request went out.
    }
    if (!self || cancel.isCancelled())
        co_return;
    const auto it = self->m_conversations.find(kPage);
    // Another conversation may have been opened or a new chat begun during the wait; this answer
    // then has no place to go.
    if (it == self->m_conversations.end() || it->threadID != id)
        co_return;
    if (detail) {
        *it = AskConversation::from(*detail);
        emit self->conversationsChanged();
        co_return;
    }
    if (failure && failure->kind() == APIError::Kind::Server && failure->status() == 404) {
        QList<ChatThreadSummary> left = self->m_threads;
        left.removeIf([&](const ChatThreadSummary &t) { return t.id == id; });
        self->setThreads(left);
        // This removes the page's conversation, so `it` must not be used after it. The notice
        // comes last, once the page is in its fresh state.
        self->newChat();
        self->setNotice(QStringLiteral("That conversation was deleted."));
        co_return;
    }
    // The entry stays with its id and error, so the page can show what went wrong and the same
    // conversation can be opened again.
    it->loading = false;
    it->loadError = failure ? failure->description() : QStringLiteral("Could not open this conversation.");
    emit self->conversationsChanged();
}

void AskStore::rename(const QString &id, const QString &title)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        return;
    const auto entry =
        std::find_if(m_threads.begin(), m_threads.end(), [&](const ChatThreadSummary &t) { return t.id == id; });
    if (entry == m_threads.end() || entry->title == trimmed)
        return;
    const QString old = entry->title;
    // Cut once, so the list, the page and the request carry the same title.
    const QString cut = TextUnits::graphemePrefix(trimmed, 200);
    entry->title = cut;
    emit threadsChanged();
    const auto page = m_conversations.find(kPage);
    if (page != m_conversations.end() && page->threadID == id) {
        page->title = cut;
        emit conversationsChanged();
    }
    // The lambda captures nothing and takes all it needs as parameters. Parameters are copied into
    // the coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension. The other spawned lambdas here do the same.
    spawn([](QPointer<AskStore> self, APIClient api, QString id, QString cut, QString old,
             CancelToken work) -> QCoro::Task<> {
        const std::function<Endpoint<Empty>()> make = [id, cut] { return Endpoints::renameChatThread(id, cut); };
        const bool failed = co_await refused(api, make, work);
        if (!failed || !self || work.isCancelled())
            co_return;
        // Searched again by id, because the list may have been reloaded during the request and the
        // earlier iterator would be stale.
        const auto back = std::find_if(self->m_threads.begin(), self->m_threads.end(),
                                       [&](const ChatThreadSummary &t) { return t.id == id; });
        if (back != self->m_threads.end()) {
            back->title = old;
            emit self->threadsChanged();
        }
        const auto onPage = self->m_conversations.find(kPage);
        if (onPage != self->m_conversations.end() && onPage->threadID == id) {
            onPage->title = old;
            emit self->conversationsChanged();
        }
        self->setNotice(QStringLiteral("Could not rename it. Try again."));
    }(QPointer<AskStore>(this), m_api, id, cut, old, m_work.token()));
}

void AskStore::deleteThread(const QString &id)
{
    // Only this entry comes back on a failure, where it stood: the list may
    // have been reloaded or renamed meanwhile.
    std::optional<ChatThreadSummary> removed;
    qsizetype at = 0;
    for (qsizetype i = 0; i < m_threads.size(); ++i) {
        if (m_threads[i].id == id) {
            removed = m_threads[i];
            at = i;
            break;
        }
    }
    QList<ChatThreadSummary> left = m_threads;
    left.removeIf([&](const ChatThreadSummary &t) { return t.id == id; });
    setThreads(left);
    const auto page = m_conversations.constFind(kPage);
    if (page != m_conversations.cend() && page->threadID == id)
        newChat();
    // The keys are collected first, since removing entries while iterating over the hash would
    // invalidate the iterator. Their answers are dropped without closing a turn, because the turns
    // go with the conversation.
    QStringList others;
    for (auto it = m_conversations.cbegin(); it != m_conversations.cend(); ++it)
        if (it.key() != kPage && it->threadID == id)
            others << it.key();
    for (const QString &key : others) {
        if (const auto stream = m_streams.find(key); stream != m_streams.end())
            dropStream(stream);
        m_conversations.remove(key);
    }
    if (!others.isEmpty())
        emit conversationsChanged();
    spawn([](QPointer<AskStore> self, APIClient api, QString id, std::optional<ChatThreadSummary> removed, qsizetype at,
             CancelToken work) -> QCoro::Task<> {
        const std::function<Endpoint<Empty>()> make = [id] { return Endpoints::deleteChatThread(id); };
        const bool failed = co_await refused(api, make, work);
        if (!failed || !self || work.isCancelled())
            co_return;
        // A reload during the request may have brought the entry back already; inserting it again
        // would list it twice.
        if (removed && std::none_of(self->m_threads.cbegin(), self->m_threads.cend(), [&](const ChatThreadSummary &t) {
                return t.id == id;
            })) {
            QList<ChatThreadSummary> back = self->m_threads;
            // An entry that stood at index 6 goes to the end if only four are left by now.
            back.insert(std::min(at, back.size()), *removed);
            self->setThreads(back);
        }
        self->setNotice(QStringLiteral("Could not delete it. Try again."));
    }(QPointer<AskStore>(this), m_api, id, removed, at, m_work.token()));
}

// ---- attachments ----

bool AskStore::uploading() const
{
    return std::any_of(m_pending.cbegin(), m_pending.cend(),
                       [](const AskUpload &u) { return u.state.kind == AskUpload::State::Kind::uploading; });
}

int AskStore::room() const
{
    const auto page = m_conversations.constFind(kPage);
    const qsizetype files = page == m_conversations.cend() ? 0 : page->files.size();
    // Chips count whatever their state, including failed ones. If the limit is 5, two files and
    // one chip leave room for two more. The floor of 0 covers a conversation that already holds
    // more than the limit.
    return int(std::max<qsizetype>(0, maxFiles - files - m_pending.size()));
}

void AskStore::setPending(const QList<AskUpload> &pending)
{
    if (m_pending == pending)
        return;
    m_pending = pending;
    emit pendingChanged();
}

// The pointer leads into m_pending, so it holds only until that list changes. Null means the chip
// has been removed.
AskUpload *AskStore::pendingUpload(const QUuid &local)
{
    for (AskUpload &u : m_pending)
        if (u.id == local)
            return &u;
    return nullptr;
}

// Does nothing when the chip is gone, which lets upload() report its progress without first asking
// whether the user removed the file.
void AskStore::changeUpload(const QUuid &local, const std::function<void(AskUpload &)> &change)
{
    AskUpload *u = pendingUpload(local);
    if (!u)
        return;
    const AskUpload before = *u;
    change(*u);
    if (!(before == *u))
        emit pendingChanged();
}

void AskStore::attach(const QList<QUrl> &files)
{
    for (const QUrl &url : files) {
        const QString path = localPath(url);
        const QFileInfo info(path);
        const QString name = info.fileName();
        const QString type = fileTypes().value(info.suffix().toLower());
        // A file of the wrong type or size is skipped and the rest go on, while a full
        // conversation ends the loop, since no later file could fit either.
        if (path.isEmpty() || type.isEmpty() || info.suffix().isEmpty()) {
            setNotice(QStringLiteral("We can't read that file type. Try a PDF, Word (.docx), text, Markdown, or CSV."));
            continue;
        }
        if (room() < 1) {
            setNotice(QStringLiteral("You can attach up to 5 files per conversation."));
            return;
        }
        // A file that does not exist counts as 0 bytes and passes the size test; the read in
        // upload() settles whether it can be used.
        const qint64 size = info.exists() ? std::max<qint64>(0, info.size()) : 0;
        if (size > maxFileBytes) {
            setNotice(sizeNotice(name));
            continue;
        }
        AskUpload added;
        added.name = name;
        added.size = size;
        QList<AskUpload> more = m_pending;
        more << added;
        // The chip is listed before its upload starts, so room() already counts it for the next
        // file and upload() can find it by id.
        setPending(more);
        spawn(upload(path, type, added.id, m_work.token()));
    }
}

// Takes one file through four steps: read the bytes, create a record, put the bytes at the address
// the record names, and tell the service they are there. A failure in a step ends in the chip's
// failed state; a cancellation leaves the chip untouched.
QCoro::Task<> AskStore::upload(QString path, QString type, QUuid local, CancelToken cancel)
{
    QPointer<AskStore> self(this);
    const APIClient api = m_api;
    // Own copies of the client and the shared transfer object let the steps below run on without
    // reaching through `self`, which may be gone after a wait.
    const std::shared_ptr<Platform::FilePut> put = m_put;
    const QString name = QFileInfo(path).fileName();
    // Read on a pool thread, so a slow disk does not block the interface. The limit is applied
    // again because the file may have grown since attach() looked at it.
    QFuture<AttachmentFile> reading = QtConcurrent::run([path] { return AttachmentFile::read(path, maxFileBytes); });
    const AttachmentFile read = co_await reading;
    if (!self || cancel.isCancelled())
        co_return;
    if (read.kind != AttachmentFile::Kind::read) {
        const QString text = read.kind == AttachmentFile::Kind::tooLarge ? sizeNotice(name) : couldNotStart();
        self->changeUpload(local, [&](AskUpload &u) { u.state = AskUpload::State::failed(text); });
        co_return;
    }
    std::optional<QString> failure;
    try {
        // The size comes from the bytes just read and not from the chip, so the record matches
        // what is sent.
        const AttachmentCreateBody body{name, type, qint64(read.bytes.size())};
        const CreatedAttachment created =
            co_await api.send(Endpoints::createChatAttachment<CreatedAttachment>(body), cancel);
        if (!self || cancel.isCancelled())
            co_return;
        if (!self->pendingUpload(local)) {
            // Removed while it was being created: nothing is left behind.
            self->deleteAttachment(created.id);
            co_return;
        }
        // Stored before the transfer, so that removing the chip midway can delete the record by
        // its id.
        self->changeUpload(local, [&](AskUpload &u) { u.serverID = created.id; });

        const QUrl address(created.uploadUrl, QUrl::StrictMode);
        // The file goes only where no one else can read it on the way: https,
        // or plain http to this computer.
        if (!address.isValid() || address.isRelative() || !Platform::FilePut::allowed(address))
            throw APIError::server(0, couldNotStart());
        const Platform::PutOutcome outcome =
            co_await put->putBytes(read.bytes, address, created.contentType.toUtf8(), cancel);
        // The store itself is not checked here, because the steps up to the next check use local
        // copies alone.
        if (cancel.isCancelled())
            co_return;
        if (outcome.kind == Platform::PutOutcome::Kind::status)
            throw APIError::server(int(outcome.status), QStringLiteral("Couldn't upload that file. Try again."));
        if (outcome.kind != Platform::PutOutcome::Kind::done)
            throw APIError::transport(outcome.message);

        const AskAttachment marked =
            co_await api.send(Endpoints::chatAttachmentUploaded<AskAttachment>(created.id), cancel);
        if (!self || cancel.isCancelled())
            co_return;
        self->changeUpload(local, [&](AskUpload &u) {
            // The service judges the file after the transfer: any status but "ready" is a failure,
            // shown with the service's reason if it gives one.
            u.state =
                marked.status == u"ready"
                    ? AskUpload::State::ready()
                    : AskUpload::State::failed(marked.error.value_or(QStringLiteral("We couldn't read that file.")));
        });
        co_return;
    } catch (const Cancelled &) {
        co_return;
    } catch (const APIError &e) {
        // A server error with a message shows that message; other errors, such as a broken
        // connection, read "Couldn't start that upload."
        failure = e.kind() == APIError::Kind::Server && e.message() ? *e.message() : couldNotStart();
    } catch (const std::exception &) {
        failure = couldNotStart();
    }
    if (!self || cancel.isCancelled())
        co_return;
    // Set by whichever handler led here; the success and cancellation paths have already returned.
    const QString text = *failure;
    self->changeUpload(local, [&](AskUpload &u) { u.state = AskUpload::State::failed(text); });
}

void AskStore::deleteAttachment(const QString &serverID)
{
    // Failures are never shown: a record left behind is the service's to
    // clear.
    spawn([](APIClient api, QString id, CancelToken work) -> QCoro::Task<> {
        const std::function<Endpoint<Empty>()> make = [id] { return Endpoints::deleteChatAttachment(id); };
        co_await refused(api, make, work);
    }(m_api, serverID, m_work.token()));
}

void AskStore::remove(const AskUpload &chip)
{
    const AskUpload upload = chip; // `chip` may be an entry of `pending`
    QList<AskUpload> left = m_pending;
    // A transfer under way is not cancelled. Its later updates find no chip and change nothing.
    left.removeIf([&](const AskUpload &u) { return u.id == upload.id; });
    setPending(left);
    if (upload.serverID)
        deleteAttachment(*upload.serverID);
}

void AskStore::removeUpload(const QUuid &id)
{
    if (const AskUpload *u = pendingUpload(id))
        remove(*u);
}

// ---- proposed actions and tasks ----

AskTurn *AskStore::turnOf(const QString &key, const QUuid &turn)
{
    // Looked up at the moment of each change: the conversation or the turn
    // may have gone meanwhile.
    const auto it = m_conversations.find(key);
    // The pointer leads into the map, so callers use it at once and look the turn up again after a
    // wait.
    return it == m_conversations.end() ? nullptr : it->turn(turn);
}

void AskStore::setAction(const QString &action, const QUuid &turn, const QString &key,
                         const std::function<void(AskAction &)> &change)
{
    AskTurn *t = turnOf(key, turn);
    if (!t)
        return;
    for (AskAction &a : t->actions) {
        if (a.id == action) {
            change(a);
            // Returning straight after the signal matters: a slot may change the turn, and the
            // loop must not go on over its actions.
            emit conversationsChanged();
            return;
        }
    }
}

void AskStore::confirm(const AskAction &action, const QUuid &turn, const QString &key)
{
    if (action.status != AskAction::Status::pending)
        return;
    // Marked as running before the request goes out, so a second confirm made from the updated
    // action stops at the test above.
    setAction(action.id, turn, key, [](AskAction &a) { a.status = AskAction::Status::running; });
    spawn(runAction(action, turn, key, m_work.token()));
}

QCoro::Task<> AskStore::runAction(AskAction action, QUuid turn, QString key, CancelToken cancel)
{
    QPointer<AskStore> self(this);
    const APIClient api = m_api;
    std::optional<AskActionResult> result;
    QString failure;
    try {
        const AskActionBody body{action.kind, action.payload};
        result = co_await api.send(Endpoints::runChatAction<AskActionResult>(body), cancel);
    } catch (const Cancelled &) {
        co_return;
    } catch (const APIError &e) {
        failure = e.description();
    } catch (const std::exception &) {
        failure = QStringLiteral("Couldn't complete that.");
    }
    // Looked up again: a conversation cleared or an action dismissed
    // meanwhile drops the result.
    if (!self || cancel.isCancelled())
        co_return;
    // A failed action keeps the error text as its message. It is no longer pending, so confirm()
    // does not take it again.
    self->setAction(action.id, turn, key, [&](AskAction &a) {
        if (result) {
            a.status = AskAction::Status::done;
            a.link = result->link;
            a.message = result->message;
        } else {
            a.status = AskAction::Status::failed;
            a.message = failure;
        }
    });
}

void AskStore::dismiss(const AskAction &action, const QUuid &turn, const QString &key)
{
    AskTurn *t = turnOf(key, turn);
    if (!t)
        return;
    // Purely local, with no request. If the action is running, its result later finds no entry and
    // is dropped.
    t->actions.removeIf([&](const AskAction &a) { return a.id == action.id; });
    emit conversationsChanged();
}

void AskStore::setTask(const AskTask &task, const QUuid &turn, const QString &key, const QString &status)
{
    AskTurn *t = turnOf(key, turn);
    if (!t)
        return;
    for (AskTask &k : t->tasks) {
        // A task is known by its note and its index there, since the index alone may repeat across
        // notes.
        if (k.noteId == task.noteId && k.actionItemIndex == task.actionItemIndex) {
            k.status = status;
            emit conversationsChanged();
            return;
        }
    }
}

void AskStore::toggle(const AskTask &task, const QUuid &turn, const QString &key)
{
    // The new state is the opposite of the one passed in: "open" gives true and shows as "done" at
    // once, and if the save fails saveTask() sets it back to "open".
    const bool done = task.status != QStringLiteral("done");
    setTask(task, turn, key, done ? QStringLiteral("done") : QStringLiteral("open"));
    spawn(saveTask(task, turn, key, done, m_work.token()));
}

QCoro::Task<> AskStore::saveTask(AskTask task, QUuid turn, QString key, bool done, CancelToken cancel)
{
    QPointer<AskStore> self(this);
    // Guarded on its own, because the notes store may go away during the wait below while this
    // store lives on.
    QPointer<NoteTaskTicks> notes = m_notes.data();
    const APIClient api = m_api;
    bool saved = false;
    // The notes store acts only on an item its loaded note holds; any other
    // tick is sent here, so none is left ticked without a save.
    const bool viaNotes = notes && notes->holdsTask(task.noteId, task.actionItemIndex);
    try {
        if (viaNotes) {
            co_await notes->setTask(task.noteId, task.actionItemIndex, done);
            // setTask() returning is not proof of a save, so the notes store is asked whether the
            // tick failed. If that store has gone, the tick counts as unsaved.
            saved = notes && !notes->taskFailed(task.noteId, task.actionItemIndex);
        } else {
            co_await api.send(Endpoints::setTask(task.noteId, task.actionItemIndex, done), cancel);
            saved = true;
        }
    } catch (const Cancelled &) {
        co_return;
    } catch (const std::exception &) {
        saved = false;
    }
    // Only a real failure turns the tick back; after a cancellation it is left as shown.
    if (!self || cancel.isCancelled() || saved)
        co_return;
    self->setTask(task, turn, key, done ? QStringLiteral("open") : QStringLiteral("done"));
}

} // namespace Velto

#include "moc_AskStore.cpp"
