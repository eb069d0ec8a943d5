#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace Velto::Standin {

class NotesBook;
class StandinServer;
struct RecordedRequest;
struct Reply;

/// The task part of the service: a task is one action item of one note,
/// kept in the note's full answer in the shared notes book, so the note
/// page and the task list see the same items.
/// - GET /v1/tasks?status=all (or one status): every action item of the
///   account's notes, newest note first, in snake_case;
/// - POST /v1/tasks {"noteId", "text", "assignee"?, "dueDate"?,
///   "priority"?}: appends an open item, answers {"actionItemIndex"};
/// - PATCH /v1/tasks/{note}/{index} (routed through the notes service):
///   {"status"}, {"priority"} or {"dueDate"}, changing that field alone
///   (null clears it);
/// - DELETE /v1/tasks/{note}/{index}: removes the item; the later items of
///   the note move up one index.
/// Every action item carries an identity of the stand-in's own ("<note>#n",
/// numbered as items are made), never sent, so a test can say which item a
/// request reached and find an item wherever deletes have moved it.
class TasksService {
public:
    /// The account a request acts for, or nullopt (answered 401).
    using Owner = std::function<std::optional<QString>(const RecordedRequest &)>;

    /// A scripted failure of one request.
    enum class Failure {
        sentence, ///< 500 with the service's own sentence
        code,     ///< 409 with a one-word code
        cut,      ///< the connection closes part way through the answer
    };
    static constexpr const char *failureSentence = "The task could not be saved right now.";
    static constexpr const char *failureCode = "task_conflict";

    /// What one PATCH or DELETE reached: the item's identity at that index
    /// when it arrived (empty when there was none) and the status answered.
    struct Reached {
        QByteArray method;
        QString note;
        int index = -1;
        QString identity;
        int status = 0;
    };

    /// Where an item is now.
    struct Found {
        QString note;
        int index = -1;
        QJsonObject item;
    };

    TasksService(std::shared_ptr<NotesBook> book, Owner owner);

    /// The `nth` (from 1, counted since the service began) request of
    /// `method` ("PATCH", "DELETE", or "POST" adding a task to `note`) on
    /// `note` fails so; nothing changes.
    void fail(const QByteArray &method, const QString &note, int nth, Failure failure);
    /// The `nth` request of `method` on `note` is carried out at once but
    /// answered only `ms` later.
    void hold(const QByteArray &method, const QString &note, int nth, int ms);
    /// The next list answer carries one item whose index is a string.
    void malformNextList() { m_malformNext = true; }
    /// The next list is read at once but answered only `ms` later.
    void holdNextList(int ms) { m_listHoldMs = ms; }

    QList<Reached> reached() const { return m_reached; }
    /// The identity of the item at `index` of `note` now; empty when none.
    QString identityAt(const QString &note, int index);
    /// The identities of `note`'s items in order.
    QStringList identities(const QString &note);
    /// The item `identity` names, or nullopt once it is deleted.
    std::optional<Found> find(const QString &identity);

    /// Puts a note for `owner` whose full answer holds `actionItems`
    /// (replacing one of that id).
    void putNote(const QString &owner, const QString &id, const std::optional<QString> &title, const QString &status,
                 const QDateTime &createdAt, const QJsonArray &actionItems);
    /// Notes for `owner` whose action items show every status and priority,
    /// due days around `now` (local days) and free-text hints, assignees
    /// written like `userName` and `userEmail` in other cases and with
    /// spaces, an untitled note and a note still being processed.
    void seedDemo(const QString &owner, const QString &userName, const QString &userEmail, const QDateTime &now);

    Reply list(const RecordedRequest &request);
    Reply create(const RecordedRequest &request);
    Reply remove(const RecordedRequest &request);
    /// A PATCH of `owner` (the notes service checked the token); the change
    /// lands after `landAfterMs` when that is positive, then the answer.
    Reply edit(const QString &owner, const RecordedRequest &request, int landAfterMs);

private:
    struct Script {
        std::optional<Failure> failure;
        int holdMs = 0;
    };

    QJsonArray itemsOf(const QString &owner, const QString &note) const;
    void writeItems(const QString &owner, const QString &note, const QJsonArray &items);
    QStringList &idsOf(const QString &note, qsizetype count);
    Script scriptFor(const QByteArray &method, const QString &note);
    Reply scripted(const Script &script, Reply real) const;

    std::shared_ptr<NotesBook> m_book;
    Owner m_owner;
    QHash<QString, QStringList> m_ids;
    QHash<QString, int> m_made;
    QMap<QString, int> m_counts;
    QMap<QString, Script> m_scripts;
    QList<Reached> m_reached;
    bool m_malformNext = false;
    int m_listHoldMs = 0;
    /// Changes landing later stop with the service.
    QObject m_lifetime;
};

/// Installs GET and POST /v1/tasks and DELETE /v1/tasks/{note}/{index} on
/// `server` (PATCH goes through the notes service, which shares `tasks`).
std::shared_ptr<TasksService> installTasks(StandinServer &server, std::shared_ptr<TasksService> tasks);

} // namespace Velto::Standin
