#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace Velto::Standin {

class Accounts;
class NotesBook;
class StandinServer;
class TasksService;
struct RecordedRequest;
struct Reply;

/// The notes part of the service, over the shared notes book, so the app
/// sees its own changes:
/// - GET /v1/notes?limit=N[&cursor=C][&includeFailed=true|false]: the
///   account's notes newest first, N (1 to 100, default 50) at a time, with
///   "nextCursor" while more remain; includeFailed=false leaves failed
///   notes out;
/// - GET, PATCH {"title"} and DELETE /v1/notes/{id};
/// - POST /v1/notes/{id}/resummarize: the note goes back to "extracting"
///   and is ready half a minute later; 409 while it is still being written;
/// - GET /v1/notes/{id}/audio: a signed address on this server and its
///   expiry (15 minutes unless set), {"url", "expiresAt"}; that address
///   serves the seeded recording (AAC in MPEG-4, three seconds) with byte
///   ranges, and 403 once expired or when its signature is not ours;
/// - PATCH /v1/notes/{id}/context {"workspaceVisible"}: answers the
///   visibility now in force (a locked note keeps its own);
/// - PATCH /v1/tasks/{noteId}/{index}: {"status"}, {"priority"} or
///   {"dueDate"} of one action item, carried out by the tasks service
///   (tasks()) after this route's own scripted failures.
/// - GET /v1/search?q=&limit=N: the account's notes that hold every word
///   of q (NoteSearch.h), at most N (1 to 100, default 20);
/// Ids are read from the path as sent, one percent-decoded segment each.
/// Notes still being processed turn ready at their ready time on the
/// service's clock. Another account's note reads as missing (404), a
/// request without an account's token as 401.
class NotesService {
public:
    /// The account a request acts for, or nullopt (answered 401).
    using Owner = std::function<std::optional<QString>(const RecordedRequest &)>;

    enum class Route { list, detail, rename, remove, resummarize, audio, context, task, search };
    /// One scripted failure of the next request on a route.
    enum class Failure {
        unauthorized,  ///< 401
        serverMessage, ///< 500 with the service's own sentence
        serverBare,    ///< 503 without a message
        notFound,      ///< 404 without a message of the service's own
        isoCreatedAt,  ///< the list answer's first item has an ISO 8601 "createdAt"
        cutBody,       ///< the real answer, cut off half way
        slow,          ///< the real answer, after slowMs
        missingId,     ///< search: the first hit comes without its "id"
        late,          ///< tasks: the change lands on the service only after slowMs, then the answer (a request
                       ///< overtaken on its way by a later one)
    };
    static constexpr int slowMs = 1500;
    static constexpr const char *serverSentence = "The notes service is down for maintenance.";

    NotesService(StandinServer &server, std::shared_ptr<NotesBook> book, Owner owner);

    /// The clock that readiness and audio expiry are read from.
    void setNow(std::function<QDateTime()> now) { m_now = std::move(now); }
    /// How long the signed audio addresses handed out from now on work.
    void setAudioLifetime(qint64 ms) { m_audioLifetimeMs = ms; }
    /// Who may open another account's note (a workspace admin opening a
    /// member's note): given the reader and the note's owner. Only the full
    /// note is served so; the reader cannot change it.
    void setForeignReader(std::function<bool(const QString &reader, const QString &owner)> mayRead)
    {
        m_foreignReader = std::move(mayRead);
    }
    /// The seeded recording every signed address serves.
    static QByteArray recording();
    /// Uploads kept in `folder` (UploadService::hearWith) are served as
    /// their notes' recordings.
    void setRecordings(const QString &folder) { m_recordings = folder; }
    /// Answers a signed audio address (GET, with or without a Range).
    Reply serveAudio(const RecordedRequest &request) const;
    /// Puts about sixty notes for `owner` into the book, dated around `now`:
    /// every status, the service's platform spellings, dictation and
    /// heard-nothing notes, dates from the future to years ago, open items,
    /// and the seeded full notes. Notes still being processed turn ready
    /// within four minutes of `now`.
    void seedDemo(const QString &owner, const QDateTime &now);
    /// The note turns ready at `when` if it is still being processed then.
    void readyAt(const QString &id, const QDateTime &when);
    /// Notes the book holds past their upload but still being processed
    /// (kept from an earlier run) turn ready a minute after `now`.
    void resume(const QDateTime &now);
    /// The note keeps this visibility whatever is asked.
    void lockVisibility(const QString &id, bool visible) { m_locked.insert(id, visible); }
    /// The next request on `route` fails so; several queue up.
    void fail(Route route, Failure failure) { m_failures[route].push_back(failure); }

    /// The full answer of a note whose book entry has no detail yet: its
    /// list record with an open action item per open item.
    static QJsonObject detailFor(const QJsonObject &item);
    /// `item` with what the list sends of its full note (abstract,
    /// takeaways, open items) where the item leaves it out.
    static QJsonObject listedWith(QJsonObject item, const QJsonObject &note);
    /// Answers one request on `route` (the installed routes call it).
    Reply answer(Route route, const RecordedRequest &request);
    /// The action items as tasks, over the same book.
    std::shared_ptr<TasksService> tasks() const { return m_tasks; }
    /// How many of `actionItems` (an array, or the text of one) are not done.
    static qint64 openItemsOf(const QJsonValue &actionItems);

private:
    QDateTime now() const { return m_now ? m_now() : QDateTime::currentDateTimeUtc(); }
    void settle();
    std::optional<Failure> takeFailure(Route route);
    Reply list(const QString &owner, const RecordedRequest &request, std::optional<Failure> failure);
    Reply search(const QString &owner, const RecordedRequest &request, std::optional<Failure> failure);
    Reply note(Route route, const QString &owner, const QStringList &segments, const RecordedRequest &request);

    StandinServer &m_server;
    std::shared_ptr<NotesBook> m_book;
    Owner m_owner;
    std::shared_ptr<TasksService> m_tasks;
    std::function<QDateTime()> m_now;
    QHash<QString, qint64> m_readyAt;
    QHash<QString, bool> m_locked;
    std::function<bool(const QString &, const QString &)> m_foreignReader;
    std::map<Route, std::deque<Failure>> m_failures;
    qint64 m_audioLifetimeMs = 15 * 60'000;
    /// Signs audio addresses; fresh for every service, so no one else can.
    QByteArray m_audioKey;
    QString m_recordings;
};

/// Installs the notes routes on `server` over `book`.
std::shared_ptr<NotesService> installNotes(StandinServer &server, std::shared_ptr<NotesBook> book,
                                           NotesService::Owner owner);
/// The account of a request's live token.
NotesService::Owner accountOwner(std::shared_ptr<const Accounts> accounts);
/// Requests bearing exactly "Bearer <token>" act for `owner`.
NotesService::Owner bearerOwner(const QByteArray &token, const QString &owner);

} // namespace Velto::Standin
