/*
 * Converts upload state and note requests and answers to and from JSON, under two reading
 * policies. UploadInfo goes through readDate, readCount and readText, which answer nullopt for
 * what they can't read, so a bad value costs one field. CreatedNote and PresignedUpload use
 * Json::required and Json::optional, whose DecodingError reaches the caller. Both rawValue
 * functions serve writing and reading alike, which keeps the stored spellings in step.
 */
#include "Models/Upload/UploadRecords.h"

#include "Core/Json/JsonDecode.h"

#include <QtCore/QJsonValue>
#include <QtCore/QRegularExpression>

namespace Velto {

namespace {

// Converts to UTC before formatting, because the "Z" is appended as plain text. Milliseconds are
// dropped: 12:00:00.750 at UTC+2 becomes "10:00:00Z", so such a date no longer compares equal
// after a round trip.
QString dateText(const QDateTime &date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

// Whole seconds in UTC with a trailing "Z", as meta.json stores dates.
std::optional<QDateTime> readDate(const QJsonValue &value)
{
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$"));
    if (!value.isString() || !form.match(value.toString()).hasMatch())
        return std::nullopt;
    // The format has no zone part, so the "Z" is cut off before parsing.
    QDateTime date = QDateTime::fromString(value.toString().chopped(1), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // The pattern checks only the shape: "2024-02-30T10:00:00Z" matches it, yet is no date.
    if (!date.isValid())
        return std::nullopt;
    // Parsing without a zone gives local time. This relabels the same clock reading as UTC, where
    // toUTC() would shift it by the local offset.
    date.setTimeSpec(Qt::UTC);
    return date;
}

// Bytes and attempts: a negative one is as unreadable as a string.
std::optional<qint64> readCount(const QJsonValue &value)
{
    try {
        const std::optional<qint64> count = Json::Codec<qint64>::decode(value);
        return count && *count >= 0 ? count : std::nullopt;
    } catch (const Json::DecodingError &) {
        // The codec's exception ends here, so UploadInfo::fromJson can go on to its next field.
        return std::nullopt;
    }
}

// The type check keeps absent apart from empty: toString() alone would turn a missing key, a null
// or a number into "".
std::optional<QString> readText(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

// These spellings are stored in meta.json, so changing one makes states already saved under it
// read back as waiting. The empty result is left for a value outside the enum and matches no
// spelling.
QString rawValue(UploadInfo::State state)
{
    switch (state) {
    case UploadInfo::State::waiting: return QStringLiteral("waiting");
    case UploadInfo::State::uploading: return QStringLiteral("uploading");
    case UploadInfo::State::uploaded: return QStringLiteral("uploaded");
    case UploadInfo::State::failed: return QStringLiteral("failed");
    }
    return {};
}

QString rawValue(UploadInfo::Wait wait)
{
    switch (wait) {
    case UploadInfo::Wait::connection: return QStringLiteral("connection");
    case UploadInfo::Wait::signIn: return QStringLiteral("signIn");
    case UploadInfo::Wait::server: return QStringLiteral("server");
    }
    return {};
}

QJsonObject UploadInfo::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("state"), rawValue(state));
    o.insert(QStringLiteral("putDone"), putDone);
    o.insert(QStringLiteral("bytesSent"), bytesSent);
    o.insert(QStringLiteral("bytesTotal"), bytesTotal);
    o.insert(QStringLiteral("attempts"), attempts);
    if (noteId)
        o.insert(QStringLiteral("noteId"), *noteId);
    if (lastError)
        o.insert(QStringLiteral("lastError"), *lastError);
    // Failure has a single value, so its spelling is written out here and compared in fromJson.
    // Another value would need both places changed.
    if (failure)
        o.insert(QStringLiteral("failure"), QStringLiteral("error"));
    if (waitingFor)
        o.insert(QStringLiteral("waitingFor"), rawValue(*waitingFor));
    if (uploadedAt)
        o.insert(QStringLiteral("uploadedAt"), dateText(*uploadedAt));
    if (creatingSince)
        o.insert(QStringLiteral("creatingSince"), dateText(*creatingSince));
    return o;
}

// Starts from a default UploadInfo and overwrites a field only with what could be read.
UploadInfo UploadInfo::fromJson(const QJsonObject &o)
{
    UploadInfo info;
    const QString state = o.value(QStringLiteral("state")).toString();
    // A missing or mistyped state has become "", which equals no spelling, so info.state stays
    // waiting. A new State must join this list, or it would be written but not read back.
    for (State s : {State::waiting, State::uploading, State::uploaded, State::failed})
        if (state == rawValue(s))
            info.state = s;
    info.noteId = readText(o.value(QStringLiteral("noteId")));
    if (const QJsonValue v = o.value(QStringLiteral("putDone")); v.isBool())
        info.putDone = v.toBool();
    // A stored -1 or "12" comes back from readCount as nullopt and ends as 0.
    info.bytesSent = readCount(o.value(QStringLiteral("bytesSent"))).value_or(0);
    info.bytesTotal = readCount(o.value(QStringLiteral("bytesTotal"))).value_or(0);
    info.attempts = readCount(o.value(QStringLiteral("attempts"))).value_or(0);
    info.lastError = readText(o.value(QStringLiteral("lastError")));
    if (o.value(QStringLiteral("failure")) == QJsonValue(QStringLiteral("error")))
        info.failure = Failure::error;
    const QString wait = o.value(QStringLiteral("waitingFor")).toString();
    for (Wait w : {Wait::connection, Wait::signIn, Wait::server})
        if (wait == rawValue(w))
            info.waitingFor = w;
    info.uploadedAt = readDate(o.value(QStringLiteral("uploadedAt")));
    info.creatingSince = readDate(o.value(QStringLiteral("creatingSince")));
    return info;
}

Json::OrderedObject CreateNoteBody::toJson() const
{
    Json::OrderedObject o;
    o.insertIfPresent(QStringLiteral("title"), title);
    // Written even when it is 0, unlike the two optional texts around it.
    o.insert(QStringLiteral("durationMs"), QJsonValue(durationMs));
    o.insertIfPresent(QStringLiteral("audioLayout"), audioLayout);
    return o;
}

// Throws when a required part is missing or mistyped. Both member objects are fetched before
// either is read, so an answer without "upload" fails even if its note is complete.
CreatedNote CreatedNote::fromJson(const QJsonObject &o)
{
    CreatedNote created;
    const QJsonObject note = Json::required<QJsonObject>(o, QStringLiteral("note"));
    const QJsonObject upload = Json::required<QJsonObject>(o, QStringLiteral("upload"));
    try {
        created.note.id = Json::required<QString>(note, QStringLiteral("id"));
        created.note.status = Json::optional<QString>(note, QStringLiteral("status"));
    } catch (const Json::DecodingError &e) {
        // Rethrown under the parent key, so that a bad "id" is reported as belonging to "note" and
        // not to the top level.
        throw e.nested(QStringLiteral("note"));
    }
    try {
        created.upload.url = Json::required<QString>(upload, QStringLiteral("url"));
        created.upload.expiresIn = Json::optional<qint64>(upload, QStringLiteral("expiresIn"));
    } catch (const Json::DecodingError &e) {
        throw e.nested(QStringLiteral("upload"));
    }
    return created;
}

PresignedUpload PresignedUpload::fromJson(const QJsonObject &o)
{
    // Filled by position, so the order here must follow the member order of PresignedUpload.
    return {Json::required<QString>(o, QStringLiteral("uploadUrl")),
            Json::optional<qint64>(o, QStringLiteral("expiresAt"))};
}

} // namespace Velto
