#pragma once

#include "NotesService.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace Velto::Standin {

class NotesBook;
class StandinServer;
struct Reply;

/// The chat part of the service ("Ask"), answering from the account's own
/// notes in the shared notes book:
/// - POST /v1/chat {"message", "threadId"?, "noteId"?, "tz", "attachmentIds"?}:
///   an event stream like the service's: "thread", a tool call and its
///   result, "sources" (numbers, moments, people, dates), the answer's
///   Markdown in small timed "delta" chunks (a [n] marker split across two
///   of them), and, when the question asks for them, "links" (an e-mail,
///   a Drive file), a "tasks" card of open action items and proposed
///   actions (an e-mail with cc, a document edit). Each answer is kept in
///   its saved conversation. An "ephemeral" question (the floating
///   assistant's {"message", "context"?, "tz", "ephemeral"}) is kept
///   nowhere: a tool call, then timed deltas that name the mode and what
///   the context brought (screen lines, heard lines, the newest one).
/// - GET /v1/chat/threads; GET, PATCH {"title"} and DELETE
///   /v1/chat/threads/{id}.
/// - POST /v1/chat/attachments {"filename", "contentType", "sizeBytes"}:
///   {"id", "contentType", "upload": {"url"}}, an address on this server
///   whose one PUT keeps the bytes (403 with an Authorization header);
///   POST /v1/chat/attachments/{id}/uploaded: the record, "ready" unless its
///   name is unreadableName; DELETE /v1/chat/attachments/{id}.
/// - POST /v1/chat/actions {"kind", "payload"}: {"status", "link",
///   "message"}; an e-mail without "to" is refused (422).
/// Ids are read as one percent-decoded segment each.
class ChatService {
public:
    /// How the next answer goes wrong.
    enum class AnswerFailure {
        chatError,     ///< a "chat_error" event half way, then the end
        cut,           ///< the connection closes half way, unfinished
        unauthorized,  ///< 401
        notDeployed,   ///< 404 without a body
        serverMessage, ///< 500 with the service's own sentence
        forbidden,     ///< 403: the assistant is off for the account
    };
    enum class Route { list, open, rename, remove, create, uploaded, action };
    static constexpr const char *serverSentence = "The assistant is taking a break.";
    static constexpr const char *chatErrorSentence = "The answer ran out of room.";
    static constexpr const char *unreadableName = "unreadable.pdf";

    ChatService(StandinServer &server, std::shared_ptr<NotesBook> notes, NotesService::Owner owner);

    void failNextAnswer(AnswerFailure failure) { m_answerFailures.push_back(failure); }
    /// Asked first about every ephemeral question; the answer it gives
    /// replaces the assistant's own (the cue routes answer their cards).
    std::function<std::optional<Reply>(const QJsonObject &body)> answerFirst;
    /// The next request on `route` answers `status` with `detail` as the
    /// service's message (no body when absent).
    void fail(Route route, int status, std::optional<QString> detail = std::nullopt)
    {
        m_failures[route].push_back({status, std::move(detail)});
    }
    /// The pause before each chunk of an answer.
    int chunkMs = 10;
    /// Saved conversations of every date group for every account of the
    /// notes book, around `now`.
    void seedDemo(const QDateTime &now);
    /// The bytes an attachment's PUT brought; empty when none came.
    QByteArray uploaded(const QString &attachment) const { return m_bytes.value(attachment); }
    /// The saved conversations of `owner`, newest change first.
    QJsonArray threads(const QString &owner) const;

private:
    friend std::shared_ptr<ChatService> installChat(StandinServer &, std::shared_ptr<NotesBook>, NotesService::Owner);
    struct Thread {
        QString owner;
        QJsonObject summary;    ///< a ChatThreadSummary
        QJsonArray messages;    ///< ChatMessage records
        QJsonArray attachments; ///< AskAttachment records
        bool gone = false;      ///< listed, but answers 404
    };
    struct Attachment {
        QString owner;
        QJsonObject record;
        QString uploadKey;
        bool put = false;
    };
    struct Scripted {
        int status;
        std::optional<QString> detail;
    };

    Reply answer(const RecordedRequest &request);
    Reply ephemeral(const QJsonObject &body, std::optional<AnswerFailure> failure);
    Reply thread(const RecordedRequest &request);
    Reply attachment(const RecordedRequest &request);
    Reply put(const RecordedRequest &request);
    Reply action(const RecordedRequest &request);
    std::optional<Reply> scripted(Route route);
    QString newId(const char *prefix);

    StandinServer &m_server;
    std::shared_ptr<NotesBook> m_notes;
    NotesService::Owner m_owner;
    std::map<QString, Thread> m_threads;
    std::map<QString, Attachment> m_attachments;
    QHash<QString, QByteArray> m_bytes;
    std::deque<AnswerFailure> m_answerFailures;
    std::map<Route, std::deque<Scripted>> m_failures;
    int m_next = 1;
};

/// Installs the chat routes on `server`; the service lives as long as the
/// server.
std::shared_ptr<ChatService> installChat(StandinServer &server, std::shared_ptr<NotesBook> notes,
                                         NotesService::Owner owner);

} // namespace Velto::Standin
