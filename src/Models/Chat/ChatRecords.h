#pragma once

// The records the chat exchanges with the service. Bodies are only written
// (keys in the order declared, absent optionals left out); answers are only
// read, strictly (Core/Json). Keys are the field names, camel case.

#include "Core/Json/JsonEncode.h"
#include "Models/Chat/JSONValue.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto {

// ---- request bodies ----

/// A question of the Ask page or a note's column.
struct AskBody {
    QString message;
    std::optional<QString> threadId;
    std::optional<QString> noteId;
    QString tz;
    std::optional<QStringList> attachmentIds;
    Json::OrderedObject toJson() const;
};

/// A question of the floating assistant, through the same chat endpoint.
struct SpotterBody {
    QString message;
    std::optional<QString> context;
    QString tz;
    bool ephemeral = true;
    Json::OrderedObject toJson() const;
    bool operator==(const SpotterBody &) const = default;
};

struct AttachmentCreateBody {
    QString filename;
    QString contentType;
    qint64 sizeBytes = 0;
    Json::OrderedObject toJson() const;
};

struct AskActionBody {
    QString kind;
    JSONValue payload;
    Json::OrderedObject toJson() const;
};

struct RenameThreadBody {
    QString title;
    Json::OrderedObject toJson() const;
};

// ---- frames of an answer stream ----

struct AskThreadFrame {
    QString id;
    std::optional<QString> title;
    std::optional<QString> noteId;
    std::optional<QString> noteTitle;
    static AskThreadFrame fromJson(const QJsonObject &o);
};

struct AskToolFrame {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> label;
    std::optional<QString> detail;
    static AskToolFrame fromJson(const QJsonObject &o);
};

struct AskToolResultFrame {
    QString id;
    std::optional<QString> status;
    std::optional<QString> summary;
    static AskToolResultFrame fromJson(const QJsonObject &o);
};

struct AskActionFrame {
    QString id;
    QString kind;
    QString title;
    std::optional<QString> summary;
    std::optional<JSONValue> payload; ///< null reads as absent
    static AskActionFrame fromJson(const QJsonObject &o);
};

// ---- what answers and saved conversations carry ----

/// A note an answer read; `index` is the n of its [n] markers.
struct AskSource {
    QString noteId;
    std::optional<QString> title;
    std::optional<QString> snippet;
    std::optional<qint64> index;
    std::optional<qint64> startMs;
    std::optional<qint64> atMs;
    std::optional<QString> kind;
    std::optional<QString> when;
    std::optional<QStringList> people;
    std::optional<qint64> durationMs;
    static AskSource fromJson(const QJsonObject &o);
    bool operator==(const AskSource &) const = default;
};

/// An outside item an answer read (an e-mail, a Drive file ...).
struct AskLink {
    QString kind;
    QString id;
    std::optional<QString> title;
    std::optional<QString> snippet;
    std::optional<QString> url;
    static AskLink fromJson(const QJsonObject &o);
    bool operator==(const AskLink &) const = default;
};

/// One action item of one note, as an answer brings it up.
struct AskTask {
    QString noteId;
    int actionItemIndex = 0;
    std::optional<QString> noteTitle;
    QString text;
    std::optional<QString> assignee;
    std::optional<QString> dueHint;
    std::optional<QString> dueDate;
    std::optional<QString> priority;
    std::optional<QString> status; ///< "open" or "done" once ticked here
    static AskTask fromJson(const QJsonObject &o);
    bool operator==(const AskTask &) const = default;
};

struct AskCard {
    QString type; ///< only "tasks" is used
    std::optional<QList<AskTask>> items;
    static AskCard fromJson(const QJsonObject &o);
};

// ---- saved conversations and files ----

struct ChatThreadSummary {
    QString id;
    QString title;
    std::optional<QString> noteId;
    std::optional<QString> noteTitle;
    std::optional<QString> entityId;
    std::optional<QString> entityLabel;
    double createdAt = 0; ///< epoch milliseconds
    double updatedAt = 0;
    static ChatThreadSummary fromJson(const QJsonObject &o);
    bool operator==(const ChatThreadSummary &) const = default;
};

struct ChatThreadList {
    QList<ChatThreadSummary> items;
    static ChatThreadList fromJson(const QJsonObject &o);
};

struct ChatMessage {
    QString role; ///< "user" for a question; anything else is an answer
    QString content;
    std::optional<QList<AskSource>> sources;
    std::optional<QList<AskCard>> cards;
    std::optional<double> createdAt;
    static ChatMessage fromJson(const QJsonObject &o);
    /// createdAt as a time, or `now` when it is missing.
    QDateTime date(const QDateTime &now = QDateTime::currentDateTimeUtc()) const;
};

struct AskAttachment {
    QString id;
    QString filename;
    QString contentType;
    qint64 sizeBytes = 0;
    QString status; ///< "ready" when it can be used
    std::optional<QString> error;
    static AskAttachment fromJson(const QJsonObject &o);
};

struct ChatThreadDetail {
    QString id;
    std::optional<QString> title;
    std::optional<QString> noteId;
    std::optional<QString> noteTitle;
    QList<ChatMessage> messages;
    std::optional<QList<AskAttachment>> attachments;
    static ChatThreadDetail fromJson(const QJsonObject &o);
};

struct CreatedAttachment {
    QString id;
    QString contentType;
    QString uploadUrl; ///< upload.url: where the bytes go with a PUT
    static CreatedAttachment fromJson(const QJsonObject &o);
};

struct AskActionResult {
    std::optional<QString> status;
    std::optional<QString> link;
    std::optional<QString> message;
    static AskActionResult fromJson(const QJsonObject &o);
};

/// Whether the floating assistant may be used by this account.
struct SpotterAccess {
    bool allowed = false;
    static SpotterAccess fromJson(const QJsonObject &o);
};

size_t qHash(const AskSource &source, size_t seed = 0);
size_t qHash(const AskLink &link, size_t seed = 0);
size_t qHash(const AskTask &task, size_t seed = 0);
size_t qHash(const ChatThreadSummary &thread, size_t seed = 0);

} // namespace Velto
