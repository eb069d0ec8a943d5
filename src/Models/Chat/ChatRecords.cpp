/*
 * Converts the chat's data between JSON and value types: toJson writes the requests, fromJson
 * reads frames, threads, messages, attachments and action results. Records nest through the same
 * required and optional helpers, so a thread detail reads its messages, a message its sources and
 * cards, and a card its tasks. A required key that does not read throws Json::DecodingError, and
 * no half-filled record is returned. The qHash functions at the end let four of the records serve
 * as keys in Qt's hashed containers.
 */
#include "Models/Chat/ChatRecords.h"

#include <QtCore/QHashFunctions>
#include <QtCore/QTimeZone>

namespace Velto {

using Json::optional;
using Json::required;

namespace {
// Keys used by more than one record below. They are set up during static initialisation, whose
// order between source files is not fixed, so the conversions here must not be called from another
// file's static initialiser: the keys could still be empty.
const QString kId = QStringLiteral("id");
const QString kTitle = QStringLiteral("title");
const QString kNoteId = QStringLiteral("noteId");
const QString kNoteTitle = QStringLiteral("noteTitle");
const QString kSummary = QStringLiteral("summary");
const QString kStatus = QStringLiteral("status");
const QString kSnippet = QStringLiteral("snippet");

// Absent and present hash apart, so an absent field never equals "".
template <typename T>
size_t mix(size_t seed, const std::optional<T> &value)
{
    // Mixes the presence flag first and the value only if there is one: "" mixes true and then the
    // hash of "", an absent text mixes just false. QtPrivate is Qt's internal namespace, so this
    // helper can change with a Qt upgrade.
    QtPrivate::QHashCombine combine;
    seed = combine(seed, value.has_value());
    return value ? combine(seed, *value) : seed;
}
} // namespace

// Message and time zone are written each time, the ids only when present: "hi" in "UTC" alone
// gives {"message": "hi", "tz": "UTC"}.
Json::OrderedObject AskBody::toJson() const
{
    Json::OrderedObject o;
    o.insert(QStringLiteral("message"), message);
    o.insertIfPresent(QStringLiteral("threadId"), threadId);
    o.insertIfPresent(kNoteId, noteId);
    o.insert(QStringLiteral("tz"), tz);
    o.insertIfPresent(QStringLiteral("attachmentIds"), attachmentIds);
    return o;
}

// Only the context can be left out; `ephemeral` is written whatever its value.
Json::OrderedObject SpotterBody::toJson() const
{
    Json::OrderedObject o;
    o.insert(QStringLiteral("message"), message);
    o.insertIfPresent(QStringLiteral("context"), context);
    o.insert(QStringLiteral("tz"), tz);
    o.insert(QStringLiteral("ephemeral"), ephemeral);
    return o;
}

Json::OrderedObject AttachmentCreateBody::toJson() const
{
    Json::OrderedObject o;
    o.insert(QStringLiteral("filename"), filename);
    o.insert(QStringLiteral("contentType"), contentType);
    o.insert(QStringLiteral("sizeBytes"), sizeBytes);
    return o;
}

Json::OrderedObject AskActionBody::toJson() const
{
    Json::OrderedObject o;
    o.insert(QStringLiteral("kind"), kind);
    // The body needs a payload, while AskActionFrame reads one as optional, so a caller passing a
    // frame's payload on must first decide what an absent one becomes.
    o.insert(QStringLiteral("payload"), payload.toJson());
    return o;
}

Json::OrderedObject RenameThreadBody::toJson() const
{
    Json::OrderedObject o;
    o.insert(kTitle, title);
    return o;
}

// Filled by position, as are most records here: the order must follow the struct's declaration.
// The last three values share one type, so a swap would compile and put texts in the wrong fields.
AskThreadFrame AskThreadFrame::fromJson(const QJsonObject &o)
{
    return {required<QString>(o, kId), optional<QString>(o, kTitle), optional<QString>(o, kNoteId),
            optional<QString>(o, kNoteTitle)};
}

// Nothing is required, so {} reads as a frame with all fields absent. The id can be missing here
// although AskToolResultFrame requires one; code that pairs the two by id has to allow for that.
AskToolFrame AskToolFrame::fromJson(const QJsonObject &o)
{
    return {optional<QString>(o, kId), optional<QString>(o, QStringLiteral("name")),
            optional<QString>(o, QStringLiteral("label")), optional<QString>(o, QStringLiteral("detail"))};
}

AskToolResultFrame AskToolResultFrame::fromJson(const QJsonObject &o)
{
    return {required<QString>(o, kId), optional<QString>(o, kStatus), optional<QString>(o, kSummary)};
}

AskActionFrame AskActionFrame::fromJson(const QJsonObject &o)
{
    return {required<QString>(o, kId), required<QString>(o, QStringLiteral("kind")), required<QString>(o, kTitle),
            optional<QString>(o, kSummary), optional<JSONValue>(o, QStringLiteral("payload"))};
}

// Only the note id is required. Index, startMs and atMs are neighbours of one type, so their order
// here needs particular care.
AskSource AskSource::fromJson(const QJsonObject &o)
{
    return {required<QString>(o, kNoteId),
            optional<QString>(o, kTitle),
            optional<QString>(o, kSnippet),
            optional<qint64>(o, QStringLiteral("index")),
            optional<qint64>(o, QStringLiteral("startMs")),
            optional<qint64>(o, QStringLiteral("atMs")),
            optional<QString>(o, QStringLiteral("kind")),
            optional<QString>(o, QStringLiteral("when")),
            optional<QStringList>(o, QStringLiteral("people")),
            optional<qint64>(o, QStringLiteral("durationMs"))};
}

AskLink AskLink::fromJson(const QJsonObject &o)
{
    return {required<QString>(o, QStringLiteral("kind")), required<QString>(o, kId), optional<QString>(o, kTitle),
            optional<QString>(o, kSnippet), optional<QString>(o, QStringLiteral("url"))};
}

// Assigned by name, so a field added to the struct cannot shift the others. The note id, item
// index and text must read; the rest may be absent.
AskTask AskTask::fromJson(const QJsonObject &o)
{
    AskTask t;
    t.noteId = required<QString>(o, kNoteId);
    t.actionItemIndex = required<int>(o, QStringLiteral("actionItemIndex"));
    t.noteTitle = optional<QString>(o, kNoteTitle);
    t.text = required<QString>(o, QStringLiteral("text"));
    t.assignee = optional<QString>(o, QStringLiteral("assignee"));
    t.dueHint = optional<QString>(o, QStringLiteral("dueHint"));
    t.dueDate = optional<QString>(o, QStringLiteral("dueDate"));
    t.priority = optional<QString>(o, QStringLiteral("priority"));
    t.status = optional<QString>(o, kStatus);
    return t;
}

// Missing items stay absent instead of becoming an empty list, so a reader can tell the two apart
// and must check before using them.
AskCard AskCard::fromJson(const QJsonObject &o)
{
    return {required<QString>(o, QStringLiteral("type")), optional<QList<AskTask>>(o, QStringLiteral("items"))};
}

// Both times are required numbers of the same type, creation first; swapping them would go
// unnoticed by the compiler.
ChatThreadSummary ChatThreadSummary::fromJson(const QJsonObject &o)
{
    return {required<QString>(o, kId),
            required<QString>(o, kTitle),
            optional<QString>(o, kNoteId),
            optional<QString>(o, kNoteTitle),
            optional<QString>(o, QStringLiteral("entityId")),
            optional<QString>(o, QStringLiteral("entityLabel")),
            required<double>(o, QStringLiteral("createdAt")),
            required<double>(o, QStringLiteral("updatedAt"))};
}

ChatThreadList ChatThreadList::fromJson(const QJsonObject &o)
{
    return {required<QList<ChatThreadSummary>>(o, QStringLiteral("items"))};
}

ChatMessage ChatMessage::fromJson(const QJsonObject &o)
{
    return {required<QString>(o, QStringLiteral("role")), required<QString>(o, QStringLiteral("content")),
            optional<QList<AskSource>>(o, QStringLiteral("sources")),
            optional<QList<AskCard>>(o, QStringLiteral("cards")), optional<double>(o, QStringLiteral("createdAt"))};
}

// A message without a time gets `now` back unchanged, in whatever time zone the caller gave it;
// otherwise the result is in UTC. The cast drops fractions of a millisecond: 1500.9 becomes 1500,
// which is 1.5 seconds after the epoch.
QDateTime ChatMessage::date(const QDateTime &now) const
{
    if (!createdAt)
        return now;
    return QDateTime::fromMSecsSinceEpoch(qint64(*createdAt), QTimeZone::utc());
}

AskAttachment AskAttachment::fromJson(const QJsonObject &o)
{
    return {required<QString>(o, kId),
            required<QString>(o, QStringLiteral("filename")),
            required<QString>(o, QStringLiteral("contentType")),
            required<qint64>(o, QStringLiteral("sizeBytes")),
            required<QString>(o, kStatus),
            optional<QString>(o, QStringLiteral("error"))};
}

// The title is optional here but required in ChatThreadSummary, so a thread can open without one.
// The messages must be there, the attachments need not.
ChatThreadDetail ChatThreadDetail::fromJson(const QJsonObject &o)
{
    return {required<QString>(o, kId),
            optional<QString>(o, kTitle),
            optional<QString>(o, kNoteId),
            optional<QString>(o, kNoteTitle),
            required<QList<ChatMessage>>(o, QStringLiteral("messages")),
            optional<QList<AskAttachment>>(o, QStringLiteral("attachments"))};
}

CreatedAttachment CreatedAttachment::fromJson(const QJsonObject &o)
{
    // The answer holds the address one level down; only the url is kept from "upload", and the
    // record itself is flat.
    const QJsonObject upload = required<QJsonObject>(o, QStringLiteral("upload"));
    QString url;
    try {
        url = required<QString>(upload, QStringLiteral("url"));
    } catch (const Json::DecodingError &e) {
        // This object is read by hand, so the error knows only the inner key; nested() adds the
        // outer one, so that the failure points into "upload".
        throw e.nested(QStringLiteral("upload"));
    }
    return {required<QString>(o, kId), required<QString>(o, QStringLiteral("contentType")), url};
}

AskActionResult AskActionResult::fromJson(const QJsonObject &o)
{
    return {optional<QString>(o, kStatus), optional<QString>(o, QStringLiteral("link")),
            optional<QString>(o, QStringLiteral("message"))};
}

// A missing "allowed" throws instead of reading as false, so callers must handle the error apart
// from a refusal.
SpotterAccess SpotterAccess::fromJson(const QJsonObject &o)
{
    return {required<bool>(o, QStringLiteral("allowed"))};
}

// Required fields go through combine, optional ones through mix, each result seeding the next.
// Equal records must hash alike, so a field that equality ignores must not be added here; leaving
// out one that it compares only costs collisions.
size_t qHash(const AskSource &s, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, s.noteId);
    seed = mix(seed, s.title);
    seed = mix(seed, s.snippet);
    seed = mix(seed, s.index);
    seed = mix(seed, s.startMs);
    seed = mix(seed, s.atMs);
    seed = mix(seed, s.kind);
    seed = mix(seed, s.when);
    seed = mix(seed, s.people);
    return mix(seed, s.durationMs);
}

size_t qHash(const AskLink &l, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, l.kind);
    seed = combine(seed, l.id);
    seed = mix(seed, l.title);
    seed = mix(seed, l.snippet);
    return mix(seed, l.url);
}

// The whole task is hashed, status included, so a copy with another status will generally not find
// the old entry in a hashed container.
size_t qHash(const AskTask &t, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, t.noteId);
    seed = combine(seed, t.actionItemIndex);
    seed = mix(seed, t.noteTitle);
    seed = combine(seed, t.text);
    seed = mix(seed, t.assignee);
    seed = mix(seed, t.dueHint);
    seed = mix(seed, t.dueDate);
    seed = mix(seed, t.priority);
    return mix(seed, t.status);
}

// Includes updatedAt: the same thread read again after an update counts as a different key. To
// find a thread across updates, look it up by its id.
size_t qHash(const ChatThreadSummary &t, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, t.id);
    seed = combine(seed, t.title);
    seed = mix(seed, t.noteId);
    seed = mix(seed, t.noteTitle);
    seed = mix(seed, t.entityId);
    seed = mix(seed, t.entityLabel);
    seed = combine(seed, t.createdAt);
    return combine(seed, t.updatedAt);
}

} // namespace Velto
