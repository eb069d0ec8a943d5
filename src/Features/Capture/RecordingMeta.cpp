/*
 * Turns the details of one recording into JSON and back. encode() writes optional members only
 * when they are set, and decode() checks members one by one through small helpers that throw Bad,
 * which it catches to refuse the file as a whole. Both sides share the key constants and the date
 * form of dateText() and readDate(). Dates lose their fraction on the way, so a value with
 * milliseconds does not compare equal after a round trip.
 */
#include "Features/Capture/RecordingMeta.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>

#include <cmath>

namespace Velto {

namespace {

// These names are the file format. Renaming a required one makes files already written unreadable;
// renaming an optional one makes its old value read as absent.
const QString kId = QStringLiteral("id");
const QString kTitle = QStringLiteral("title");
const QString kStartedAt = QStringLiteral("startedAt");
const QString kEndedAt = QStringLiteral("endedAt");
const QString kSampleRate = QStringLiteral("sampleRate");
const QString kSegments = QStringLiteral("segments");
const QString kFinalFile = QStringLiteral("finalFile");
const QString kStopReason = QStringLiteral("stopReason");
const QString kNotes = QStringLiteral("notes");
const QString kMoments = QStringLiteral("moments");
const QString kDurationMs = QStringLiteral("durationMs");
const QString kPlatform = QStringLiteral("platform");
const QString kAppId = QStringLiteral("appBundleID");
const QString kAudioLayout = QStringLiteral("audioLayout");
const QString kUpload = QStringLiteral("upload");
const QString kAccount = QStringLiteral("account");
const QString kAccountId = QStringLiteral("id");
const QString kAccountEmail = QStringLiteral("email");
const QString kAccountName = QStringLiteral("name");
const QString kAtMs = QStringLiteral("atMs");
const QString kText = QStringLiteral("text");

// Thrown inside decode() for any member that does not fit; caught there.
struct Bad {};

// JSON numbers arrive as doubles, so whole values are picked out here: 1500.0 gives 1500, while
// 1500.5 is refused. The limit of 9.0e15 stays below 2^53 (about 9.007e15), up to which a double
// holds whole numbers exactly, and keeps the cast in range.
std::optional<qint64> integer(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15)
        return std::nullopt;
    return qint64(d);
}

// A missing key reads as undefined, which is not a string, so absent, null and wrongly typed
// members all throw here. An empty string passes.
QString requiredString(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (!v.isString())
        throw Bad{};
    return v.toString();
}

// Null reads as absent; any other type than a string is a bad file.
std::optional<QString> optionalString(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        throw Bad{};
    return v.toString();
}

// Text that is not in the stored date form counts the same as a missing member.
QDateTime requiredDate(const QJsonObject &o, const QString &key)
{
    auto d = RecordingMeta::readDate(requiredString(o, key));
    if (!d)
        throw Bad{};
    return *d;
}

QJsonArray requiredArray(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (!v.isArray())
        throw Bad{};
    return v.toArray();
}

} // namespace

std::optional<QString> noteValue(MeetingPlatform platform)
{
    // There is no default case, so a compiler's switch warning can point out a platform added to
    // the enum but not here.
    switch (platform) {
    case MeetingPlatform::googleMeet: return QStringLiteral("google_meet");
    case MeetingPlatform::zoom: return QStringLiteral("zoom");
    case MeetingPlatform::teams: return QStringLiteral("teams");
    case MeetingPlatform::webex: return QStringLiteral("webex");
    case MeetingPlatform::facetime: return QStringLiteral("facetime");
    case MeetingPlatform::slack: return QStringLiteral("slack");
    case MeetingPlatform::whatsApp: return QStringLiteral("whatsapp");
    case MeetingPlatform::unknown: break;
    }
    return std::nullopt;
}

// A name of nothing but spaces counts as no name.
QString RecordingAccount::shownName() const
{
    if (name && !name->trimmed().isEmpty())
        return name->trimmed();
    return email;
}

// `upload` is kept as raw JSON, so the type is checked at this point and not in decode(). An empty
// id counts as no note.
std::optional<QString> RecordingMeta::noteId() const
{
    if (!upload)
        return std::nullopt;
    const QJsonValue v = upload->value(QStringLiteral("noteId"));
    if (!v.isString() || v.toString().isEmpty())
        return std::nullopt;
    return v.toString();
}

// The time is moved to UTC before it is printed: 10:30:15.900 at two hours ahead of UTC becomes
// "08:30:15Z" after the date.
QString RecordingMeta::dateText(const QDateTime &date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

std::optional<QDateTime> RecordingMeta::readDate(const QString &text)
{
    // The pattern only counts digits and fixes the separators. Month 13 passes it and is refused
    // by the validity test below.
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    QDateTime d = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!d.isValid())
        return std::nullopt;
    d.setTimeSpec(Qt::UTC);
    return d;
}

// A member added here needs its counterpart in decode(), which drops top-level keys it does not
// know, so they are lost at the next save.
QByteArray RecordingMeta::encode() const
{
    // QJsonObject keeps its keys sorted, so the file's keys are sorted at
    // every level without further work.
    QJsonObject o;
    o.insert(kId, id);
    o.insert(kTitle, title);
    o.insert(kStartedAt, dateText(startedAt));
    if (endedAt)
        o.insert(kEndedAt, dateText(*endedAt));
    o.insert(kSampleRate, sampleRate);
    o.insert(kSegments, QJsonArray::fromStringList(segments));
    if (finalFile)
        o.insert(kFinalFile, *finalFile);
    if (stopReason)
        o.insert(kStopReason, *stopReason);
    QJsonArray noteArray;
    for (const StampedLine &n : notes)
        noteArray.append(QJsonObject{{kAtMs, double(n.atMs)}, {kText, n.text}});
    o.insert(kNotes, noteArray);
    QJsonArray momentArray;
    for (qint64 m : moments)
        momentArray.append(double(m));
    o.insert(kMoments, momentArray);
    if (durationMs)
        o.insert(kDurationMs, double(*durationMs));
    if (platform)
        o.insert(kPlatform, *platform);
    if (appId)
        o.insert(kAppId, *appId);
    if (audioLayout)
        o.insert(kAudioLayout, *audioLayout);
    if (upload)
        o.insert(kUpload, *upload);
    if (account) {
        QJsonObject a{{kAccountId, account->id}, {kAccountEmail, account->email}};
        if (account->name)
            a.insert(kAccountName, *account->name);
        o.insert(kAccount, a);
    }
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Members are filled into a local value that is returned only when all of them fit, so a caller
// never sees a half-read recording.
std::optional<RecordingMeta> RecordingMeta::decode(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    try {
        RecordingMeta m;
        m.id = requiredString(o, kId);
        m.title = requiredString(o, kTitle);
        m.startedAt = requiredDate(o, kStartedAt);
        // Null is treated as absent, but a date that is present and malformed refuses the file
        // instead of being dropped.
        if (const QJsonValue v = o.value(kEndedAt); !v.isUndefined() && !v.isNull()) {
            if (!v.isString())
                throw Bad{};
            auto d = readDate(v.toString());
            if (!d)
                throw Bad{};
            m.endedAt = *d;
        }
        // Only the type is checked: zero or a negative rate reads without complaint, so users of
        // the rate must test its range.
        const QJsonValue rate = o.value(kSampleRate);
        if (!rate.isDouble())
            throw Bad{};
        m.sampleRate = rate.toDouble();
        // The entries are not checked as file names here; RecordingFiles::fileIn() does that when
        // a name is turned into a path.
        for (const QJsonValue &s : requiredArray(o, kSegments)) {
            if (!s.isString())
                throw Bad{};
            m.segments << s.toString();
        }
        m.finalFile = optionalString(o, kFinalFile);
        m.stopReason = optionalString(o, kStopReason);
        for (const QJsonValue &n : requiredArray(o, kNotes)) {
            if (!n.isObject())
                throw Bad{};
            // A note without "atMs" gives undefined, which integer() refuses, so one bad note
            // makes the whole file unreadable.
            const auto at = integer(n.toObject().value(kAtMs));
            if (!at)
                throw Bad{};
            m.notes << StampedLine{*at, requiredString(n.toObject(), kText)};
        }
        for (const QJsonValue &v : requiredArray(o, kMoments)) {
            const auto at = integer(v);
            if (!at)
                throw Bad{};
            m.moments << *at;
        }
        if (const QJsonValue v = o.value(kDurationMs); !v.isUndefined() && !v.isNull()) {
            const auto d = integer(v);
            if (!d)
                throw Bad{};
            m.durationMs = *d;
        }
        m.platform = optionalString(o, kPlatform);
        m.appId = optionalString(o, kAppId);
        m.audioLayout = optionalString(o, kAudioLayout);
        // Only the outer type is checked; what is inside is passed on as it was read, and encode()
        // writes it back whole.
        if (const QJsonValue v = o.value(kUpload); !v.isUndefined() && !v.isNull()) {
            if (!v.isObject())
                throw Bad{};
            m.upload = v.toObject();
        }
        // An account that is present must have its id and e-mail. Without them the file is
        // refused, not read as one without an account.
        if (const QJsonValue v = o.value(kAccount); !v.isUndefined() && !v.isNull()) {
            if (!v.isObject())
                throw Bad{};
            const QJsonObject a = v.toObject();
            m.account = RecordingAccount{requiredString(a, kAccountId), requiredString(a, kAccountEmail),
                                         optionalString(a, kAccountName)};
        }
        return m;
    } catch (const Bad &) {
        return std::nullopt;
    }
}

} // namespace Velto
