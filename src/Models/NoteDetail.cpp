/*
 * Turns the JSON of a full note into typed records and supplies hash functions for the records
 * kept in lists. A response reads its note and speakers, and the note in turn reads its sections,
 * action items, decisions, transcript and entities. Strict reads report a bad value by throwing
 * DecodingError, which nothing here catches, while parts read through the lenient helper keep
 * their failure from reaching the note. The hash functions chain their fields, each result seeding
 * the next.
 */
#include "Models/NoteDetail.h"

#include <QtCore/QJsonArray>

#include <cmath>
#include <limits>

namespace Velto {

namespace {

using Json::DecodingError;

// A list of integers or nulls, read strictly: a wrong element fails.
std::optional<QList<std::optional<qint64>>> optionalStarts(const QJsonObject &object, const QString &key)
{
    // A missing key reads as undefined, so absent and null both give nullopt. An empty array gives
    // an empty list instead, and the two stay distinguishable.
    const QJsonValue v = object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isArray())
        throw DecodingError(key, QStringLiteral("wrong type"));
    QList<std::optional<qint64>> out;
    const QJsonArray array = v.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue element = array.at(i);
        if (element.isNull()) {
            // A null keeps its place, so later entries stay at their own index: [1000, null, 3000]
            // gives three entries, the middle one empty.
            out << std::nullopt;
            continue;
        }
        const std::optional<qint64> start = Json::Codec<qint64>::decode(element);
        // The error names the element, for example "bullet_starts[2]" for a bad third entry.
        if (!start)
            throw DecodingError(key + QStringLiteral("[%1]").arg(i), QStringLiteral("wrong type"));
        out << start;
    }
    return out;
}

template <typename T>
Lenient<T> lenient(const QJsonObject &object, const QString &key)
{
    // A missing key is handed on as an undefined value, so Lenient has to deal with absence as
    // well as with a wrong type.
    return Lenient<T>::decode(object.value(key));
}

template <typename T>
size_t hashOptional(const std::optional<T> &value, size_t seed)
{
    // The presence flag goes into the hash as well, so an absent number and a present 0 are hashed
    // from different input.
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

size_t hashStarts(const std::optional<QList<std::optional<qint64>>> &starts, size_t seed)
{
    if (!starts)
        return qHashMulti(seed, false);
    // The size goes in first and each element then seeds the next, so both length and order count.
    // An absent list takes the branch above and differs from an empty one.
    size_t h = qHashMulti(seed, true, starts->size());
    for (const std::optional<qint64> &s : *starts)
        h = hashOptional(s, h);
    return h;
}

} // namespace

SummarySection SummarySection::fromJson(const QJsonObject &object)
{
    SummarySection section;
    section.heading = Json::required<QString>(object, QStringLiteral("heading"));
    section.bullets = Json::required<QStringList>(object, QStringLiteral("bullets"));
    // One bad start throws out of the whole section. Inside a note the sections are read
    // leniently, so that costs the summary sections and not the note.
    section.bulletStarts = optionalStarts(object, QStringLiteral("bullet_starts"));
    return section;
}

ActionItem ActionItem::fromJson(const QJsonObject &object)
{
    ActionItem item;
    item.text = Json::required<QString>(object, QStringLiteral("text"));
    item.assignee = Json::optional<QString>(object, QStringLiteral("assignee"));
    item.status = Json::optional<QString>(object, QStringLiteral("status"));
    item.dueHint = Json::optional<QString>(object, QStringLiteral("due_hint"));
    item.dueDate = Json::optional<QString>(object, QStringLiteral("due_date"));
    item.startMs = Json::optional<qint64>(object, QStringLiteral("start_ms"));
    return item;
}

Decision Decision::fromJson(const QJsonObject &object)
{
    Decision decision;
    decision.text = Json::required<QString>(object, QStringLiteral("text"));
    decision.context = Json::optional<QString>(object, QStringLiteral("context"));
    decision.startMs = Json::optional<qint64>(object, QStringLiteral("start_ms"));
    return decision;
}

Utterance Utterance::fromJson(const QJsonObject &object)
{
    Utterance turn;
    turn.id = QUuid::createUuid();

    const QJsonValue text = object.value(QStringLiteral("text"));
    // Absent and null leave the text empty. A number or an object throws, because a turn with
    // unreadable words is not passed off as a silent one.
    if (text.isString())
        turn.text = text.toString();
    else if (!text.isUndefined() && !text.isNull())
        throw DecodingError(QStringLiteral("text"), QStringLiteral("wrong type"));

    // A whole number becomes its decimal text, so 2 is stored as "2" and can match a NoteSpeaker
    // whose diarizationLabel is the string "2". Other types leave the speaker empty, which is
    // later shown as plain "Speaker".
    const QJsonValue speaker = object.value(QStringLiteral("speaker"));
    if (speaker.isString())
        turn.speaker = speaker.toString();
    else if (const std::optional<qint64> number = Json::Codec<qint64>::decode(speaker))
        turn.speaker = QString::number(*number);

    const QJsonValue start = object.value(QStringLiteral("start"));
    // Whole numbers are tried first because a double cannot hold every integer above 2^53 exactly.
    if (const std::optional<qint64> whole = Json::Codec<qint64>::decode(start)) {
        turn.start = whole;
    } else if (start.isDouble()) {
        // A fraction is cut toward zero; a number past the 64-bit range has
        // no start rather than failing the transcript.
        const double cut = std::trunc(start.toDouble());
        // The limit is 2^63 because a double holds it exactly, while the largest qint64, 2^63 - 1,
        // would round up to it.
        constexpr double limit = 9223372036854775808.0; // 2^63
        // Converting a double outside the qint64 range is undefined behaviour, so the bounds are
        // tested before the cast and exclude both ends. 1500.9 gives 1500, -0.5 gives 0 and 1e19
        // gives no start.
        if (std::isfinite(cut) && cut > -limit && cut < limit)
            turn.start = qint64(cut);
    }
    return turn;
}

Transcript Transcript::fromJson(const QJsonObject &object)
{
    Transcript transcript;
    transcript.text = Json::optional<QString>(object, QStringLiteral("text"));
    transcript.utterances = Json::optional<QList<Utterance>>(object, QStringLiteral("utterances"));
    transcript.language = Json::optional<QString>(object, QStringLiteral("language"));
    return transcript;
}

NoteSpeaker NoteSpeaker::fromJson(const QJsonObject &object)
{
    NoteSpeaker speaker;
    speaker.diarizationLabel = Json::optional<QString>(object, QStringLiteral("diarizationLabel"));
    speaker.speakerId = Json::optional<QString>(object, QStringLiteral("speakerId"));
    speaker.speakerName = Json::optional<QString>(object, QStringLiteral("speakerName"));
    return speaker;
}

NoteEntities::Person NoteEntities::Person::fromJson(const QJsonObject &object)
{
    Person person;
    person.name = Json::required<QString>(object, QStringLiteral("name"));
    person.role = Json::optional<QString>(object, QStringLiteral("role"));
    return person;
}

NoteEntities NoteEntities::fromJson(const QJsonObject &object)
{
    NoteEntities entities;
    entities.people = Json::optional<QList<Person>>(object, QStringLiteral("people"));
    return entities;
}

NoteDetail NoteDetail::fromJson(const QJsonObject &o)
{
    // Fields are read in turn and the first strict failure leaves the function, so a caller never
    // receives a half-filled note.
    NoteDetail n;
    n.id = Json::required<QString>(o, QStringLiteral("id"));
    n.title = Json::optional<QString>(o, QStringLiteral("title"));
    n.durationMs = Json::optional<qint64>(o, QStringLiteral("durationMs"));
    n.status = Json::required<QString>(o, QStringLiteral("status"));
    n.abstract = Json::optional<QString>(o, QStringLiteral("abstract"));
    n.summarySkippedReason = Json::optional<QString>(o, QStringLiteral("summarySkippedReason"));
    n.summaryDegraded = Json::optional<bool>(o, QStringLiteral("summaryDegraded"));
    n.failureReason = Json::optional<QString>(o, QStringLiteral("failureReason"));
    n.summaryBullets = Json::optional<QStringList>(o, QStringLiteral("summaryBullets"));
    // Unlike the starts inside a section, this list is read strictly by the note itself: a single
    // wrong element fails the whole note.
    n.summaryBulletStarts = optionalStarts(o, QStringLiteral("summaryBulletStarts"));
    // Going through lenient here is what lets a note open with a malformed section. Changing such
    // a read to Json::optional would make the part able to fail the note.
    n.summarySections = lenient<QList<SummarySection>>(o, QStringLiteral("summarySections"));
    n.actionItems = lenient<QList<ActionItem>>(o, QStringLiteral("actionItems"));
    n.decisions = lenient<QList<Decision>>(o, QStringLiteral("decisions"));
    n.questions = lenient<QStringList>(o, QStringLiteral("questions"));
    n.transcriptJson = lenient<Transcript>(o, QStringLiteral("transcriptJson"));
    // The list sends this as milliseconds and the full note has sent text;
    // nothing reads it, so no form of it may keep a note from opening.
    const QJsonValue created = o.value(QStringLiteral("createdAt"));
    // Booleans, arrays and objects are skipped without an error, and createdAt then stays absent.
    if (created.isString() || created.isDouble())
        n.createdAt = created;
    n.source = Json::optional<QString>(o, QStringLiteral("source"));
    n.meetingPlatform = Json::optional<QString>(o, QStringLiteral("meetingPlatform"));
    n.meetingType = Json::optional<QString>(o, QStringLiteral("meetingType"));
    n.language = Json::optional<QString>(o, QStringLiteral("language"));
    n.audioKey = Json::optional<QString>(o, QStringLiteral("audioKey"));
    n.hasVideo = Json::optional<bool>(o, QStringLiteral("hasVideo"));
    n.tags = lenient<QStringList>(o, QStringLiteral("tags"));
    n.topics = lenient<QStringList>(o, QStringLiteral("topics"));
    n.entities = lenient<NoteEntities>(o, QStringLiteral("entities"));
    n.access = Json::optional<QString>(o, QStringLiteral("access"));
    n.ownerName = Json::optional<QString>(o, QStringLiteral("ownerName"));
    n.ownerEmail = Json::optional<QString>(o, QStringLiteral("ownerEmail"));
    n.workspaceVisible = Json::optional<bool>(o, QStringLiteral("workspaceVisible"));
    n.activeSummary = lenient<ActiveSummary>(o, QStringLiteral("activeSummary"));
    return n;
}

NoteDetailResponse NoteDetailResponse::fromJson(const QJsonObject &object)
{
    NoteDetailResponse response;
    // The note is required, and any error from its strict fields also ends this read. The speakers
    // and attendees may be absent.
    response.note = Json::required<NoteDetail>(object, QStringLiteral("note"));
    response.speakers = Json::optional<QList<NoteSpeaker>>(object, QStringLiteral("speakers"));
    response.meetingAttendees = Json::optional<QStringList>(object, QStringLiteral("meetingAttendees"));
    return response;
}

NoteDetailResponse NoteDetailResponse::decode(const QByteArray &body)
{
    return Json::decode<NoteDetailResponse>(body);
}

size_t qHash(const SummarySection &v, size_t seed)
{
    // Values that compare equal must hash equal, so only fields that operator== compares may be
    // mixed in. This holds for each qHash below as well.
    return hashStarts(v.bulletStarts, qHashMulti(seed, v.heading, v.bullets));
}

size_t qHash(const ActionItem &v, size_t seed)
{
    // Each result is the seed for the next field, so the same text held as assignee or as dueHint
    // enters the chain at a different step.
    size_t h = qHash(v.text, seed);
    h = hashOptional(v.assignee, h);
    h = hashOptional(v.dueHint, h);
    h = hashOptional(v.dueDate, h);
    h = hashOptional(v.status, h);
    return hashOptional(v.startMs, h);
}

size_t qHash(const Decision &v, size_t seed)
{
    // The calls run from the inside out: text, then context, then startMs.
    return hashOptional(v.startMs, hashOptional(v.context, qHash(v.text, seed)));
}

size_t qHash(const Utterance &v, size_t seed)
{
    // The id is part of the hash because operator== compares it. As fromJson makes a new id each
    // time, the same turn read twice counts as two keys in a hash or set.
    return hashOptional(v.start, qHashMulti(seed, v.id, v.speaker, v.text));
}

size_t qHash(const NoteSpeaker &v, size_t seed)
{
    // No field is required here, so the chain starts from the bare seed. A speaker with nothing
    // set still mixes in three absence flags.
    return hashOptional(v.speakerName, hashOptional(v.speakerId, hashOptional(v.diarizationLabel, seed)));
}

size_t qHash(const Participant &v, size_t seed)
{
    return hashOptional(v.role, qHash(v.name, seed));
}

size_t qHash(const NoteEntities::Person &v, size_t seed)
{
    return hashOptional(v.role, qHash(v.name, seed));
}

} // namespace Velto
