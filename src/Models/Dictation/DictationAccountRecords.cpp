/*
 * Writes the dictation request bodies and reads the matching answers, covering device
 * registration, session uploads, statistics and the dictionary. Writers insert keys in a fixed
 * order and leave out absent optionals, while readers separate required keys from optional ones.
 * The statistics record also answers questions about its days, matching them by UTC date strings.
 * Many readers fill their struct by position, so their order is tied to the declarations in the
 * header.
 */
#include "Models/Dictation/DictationAccountRecords.h"

#include "Core/Json/JsonDecode.h"

#include <QtCore/QTimeZone>

namespace Velto {

using Json::optional;
using Json::required;

namespace {
// Works for any record with a toJson(). An empty list gives an empty array, so the callers below
// still write their "items" key.
template <typename T>
Json::OrderedArray objects(const QList<T> &records)
{
    Json::OrderedArray out;
    for (const T &r : records)
        out.append(r.toJson());
    return out;
}
} // namespace

Json::OrderedObject DeviceRegisterBody::toJson() const
{
    Json::OrderedObject o;
    o.insert(QStringLiteral("installId"), installId);
    o.insert(QStringLiteral("platform"), platform);
    o.insert(QStringLiteral("name"), name);
    o.insertIfPresent(QStringLiteral("osVersion"), osVersion);
    o.insertIfPresent(QStringLiteral("appVersion"), appVersion);
    // Both maps become nested objects and are written even when empty, unlike the optional
    // versions above.
    Json::OrderedObject p;
    for (auto it = permissions.cbegin(); it != permissions.cend(); ++it)
        p.insert(it.key(), it.value());
    o.insert(QStringLiteral("permissions"), p);
    Json::OrderedObject s;
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        s.insert(it.key(), it.value());
    o.insert(QStringLiteral("settings"), s);
    return o;
}

DeviceRegisterResponse::Device DeviceRegisterResponse::Device::fromJson(const QJsonObject &o)
{
    return {required<QString>(o, QStringLiteral("id")), required<QString>(o, QStringLiteral("installId"))};
}

DeviceRegisterResponse DeviceRegisterResponse::fromJson(const QJsonObject &o)
{
    DeviceRegisterResponse r;
    r.device = required<Device>(o, QStringLiteral("device"));
    r.keepText = required<bool>(o, QStringLiteral("keepText"));
    r.enabled = required<bool>(o, QStringLiteral("enabled"));
    return r;
}

SessionItem SessionItem::from(const HistoryLine &line, bool keepText)
{
    // Works on a copy, so the caller's history line keeps its text. With the text reset, toJson()
    // leaves out the "text" key, while counts such as chars and words are still sent.
    SessionItem i{line};
    if (!keepText)
        i.line.text.reset();
    return i;
}

Json::OrderedObject SessionItem::toJson() const
{
    const HistoryLine &l = line;
    Json::OrderedObject o;
    o.insert(QStringLiteral("clientKey"), l.clientKey);
    // Some keys differ from the field names: ts is sent as "startedAt" and appId as "bundleId".
    o.insert(QStringLiteral("startedAt"), l.ts);
    o.insert(QStringLiteral("kind"), l.kind);
    o.insertIfPresent(QStringLiteral("app"), l.app);
    o.insertIfPresent(QStringLiteral("bundleId"), l.appId);
    o.insertIfPresent(QStringLiteral("windowTitle"), l.windowTitle);
    o.insertIfPresent(QStringLiteral("source"), l.source);
    o.insertIfPresent(QStringLiteral("correction"), l.correction);
    o.insertIfPresent(QStringLiteral("method"), l.method);
    o.insertIfPresent(QStringLiteral("modeKey"), l.modeKey);
    o.insertIfPresent(QStringLiteral("language"), l.language);
    o.insert(QStringLiteral("chars"), l.chars);
    o.insert(QStringLiteral("words"), l.words);
    o.insert(QStringLiteral("durationMs"), l.durationMs);
    o.insert(QStringLiteral("captures"), l.captures);
    o.insert(QStringLiteral("correctedChars"), l.correctedChars);
    // This flag belongs to the item itself; the other values come from the history line.
    o.insert(QStringLiteral("editedAfter"), editedAfter);
    o.insertIfPresent(QStringLiteral("text"), l.text);
    return o;
}

Json::OrderedObject SessionBatchBody::toJson() const
{
    Json::OrderedObject o;
    o.insertIfPresent(QStringLiteral("installId"), installId);
    o.insert(QStringLiteral("items"), objects(items));
    return o;
}

SessionBatchResponse SessionBatchResponse::fromJson(const QJsonObject &o)
{
    // The first two values have the same type, so swapping them would compile and silently
    // exchange the counts.
    return {required<qint64>(o, QStringLiteral("received")), required<qint64>(o, QStringLiteral("stored")),
            required<bool>(o, QStringLiteral("keepText"))};
}

Json::OrderedObject EditMarkersBody::toJson() const
{
    return Json::OrderedObject().insert(QStringLiteral("clientKeys"), clientKeys);
}

DictationSessions DictationSessions::fromJson(const QJsonObject &o)
{
    DictationSessions r;
    r.items = required<QList<DictationSession>>(o, QStringLiteral("items"));
    // Both stay empty when the answer lacks them, so callers must tell an absent total from a
    // total of 0.
    r.nextCursor = optional<qint64>(o, QStringLiteral("nextCursor"));
    r.total = optional<qint64>(o, QStringLiteral("total"));
    return r;
}

DictationStats::Totals DictationStats::Totals::fromJson(const QJsonObject &o)
{
    Totals t;
    t.sessions = required<qint64>(o, QStringLiteral("sessions"));
    t.words = required<qint64>(o, QStringLiteral("words"));
    // The one total that may be absent; the others are required.
    t.durationMs = optional<qint64>(o, QStringLiteral("durationMs"));
    t.savedMinutes = required<double>(o, QStringLiteral("savedMinutes"));
    t.medianWpm = required<qint64>(o, QStringLiteral("medianWpm"));
    return t;
}

DictationStats::Day DictationStats::Day::fromJson(const QJsonObject &o)
{
    return {required<QString>(o, QStringLiteral("date")), required<qint64>(o, QStringLiteral("sessions")),
            required<qint64>(o, QStringLiteral("words"))};
}

DictationStats::Streak DictationStats::Streak::fromJson(const QJsonObject &o)
{
    return {required<qint64>(o, QStringLiteral("current")), required<qint64>(o, QStringLiteral("longest"))};
}

DictationStats DictationStats::fromJson(const QJsonObject &o)
{
    DictationStats r;
    r.range = required<QString>(o, QStringLiteral("range"));
    r.totals = required<Totals>(o, QStringLiteral("totals"));
    r.days = required<QList<Day>>(o, QStringLiteral("days"));
    // An answer without a streak is still accepted and leaves this empty, which differs from a
    // streak of 0.
    r.streak = optional<Streak>(o, QStringLiteral("streak"));
    return r;
}

QString DictationStats::isoDay(const QDateTime &moment)
{
    // Gregorian digits whatever the locale: QDate's format strings ignore it.
    return moment.toUTC().date().toString(QStringLiteral("yyyy-MM-dd"));
}

QMap<QString, qint64> DictationStats::wordsByDay() const
{
    QMap<QString, qint64> out;
    // The first entry for a date wins: if a date comes twice with 120 and then 80 words, the map
    // holds 120.
    for (const Day &d : days)
        if (!out.contains(d.date))
            out.insert(d.date, d.words);
    return out;
}

QList<DictationStats::Day> DictationStats::lastSevenDays(const QDateTime &now) const
{
    // Indexes the days by date, again keeping the first of any duplicates, so the loop below can
    // look each one up directly.
    QMap<QString, Day> byDate;
    for (const Day &d : days)
        if (!byDate.contains(d.date))
            byDate.insert(d.date, d);
    QList<Day> out;
    // Runs from the oldest day to today. With now at noon UTC on 2 March 2024, the keys go from
    // 2024-02-25 to 2024-03-02, passing through 29 February.
    for (int offset = -6; offset <= 0; ++offset) {
        const QDateTime moment = now.addDays(offset);
        // An invalid moment adds no entry, so the result can hold fewer than seven days, and an
        // invalid now gives an empty list.
        if (!moment.isValid())
            continue;
        const QString key = isoDay(moment);
        // A day the service did not list is filled in with zero sessions and words, which keeps
        // the series free of gaps.
        out.append(byDate.value(key, Day{key, 0, 0}));
    }
    return out;
}

qint64 DictationStats::wordsToday(const QDateTime &now) const
{
    const QString key = isoDay(now);
    // Stops at the first match, which agrees with wordsByDay() on duplicates. A result of 0 means
    // either no entry for today or an entry with no words.
    for (const Day &d : days)
        if (d.date == key)
            return d.words;
    return 0;
}

DictionaryTerm DictionaryTerm::fromJson(const QJsonObject &o)
{
    // starred is optional here, so a missing key stays distinct from false.
    return {required<QString>(o, QStringLiteral("id")), required<QString>(o, QStringLiteral("term")),
            optional<QString>(o, QStringLiteral("replacement")), optional<bool>(o, QStringLiteral("starred"))};
}

DictionaryList DictionaryList::fromJson(const QJsonObject &o)
{
    return {required<QList<DictionaryTerm>>(o, QStringLiteral("items"))};
}

Json::OrderedObject AddTermBody::toJson() const
{
    Json::OrderedObject o;
    o.insert(QStringLiteral("term"), term);
    o.insertIfPresent(QStringLiteral("replacement"), replacement);
    // Written even when false, whereas the replacement is left out if absent.
    o.insert(QStringLiteral("starred"), starred);
    return o;
}

Json::OrderedObject TermsBody::toJson() const
{
    return Json::OrderedObject().insert(QStringLiteral("terms"), terms);
}

Json::OrderedObject LearnItem::toJson() const
{
    Json::OrderedObject o;
    o.insert(QStringLiteral("typed"), typed);
    o.insert(QStringLiteral("kept"), kept);
    o.insert(QStringLiteral("before"), before);
    o.insert(QStringLiteral("after"), after);
    o.insert(QStringLiteral("hint"), hint);
    // app is the only key that can be missing; the five before it are written for each item.
    o.insertIfPresent(QStringLiteral("app"), app);
    return o;
}

Json::OrderedObject LearnBody::toJson() const
{
    Json::OrderedObject o;
    o.insert(QStringLiteral("installId"), installId);
    o.insert(QStringLiteral("origin"), origin);
    // Each item is turned into JSON by its own toJson(), and the list keeps its order.
    o.insert(QStringLiteral("items"), objects(items));
    return o;
}

LearnResponse::Accepted LearnResponse::Accepted::fromJson(const QJsonObject &o)
{
    // All four values are strings, so a wrong order here would compile and put text in the wrong
    // field.
    return {required<QString>(o, QStringLiteral("typed")), required<QString>(o, QStringLiteral("kept")),
            required<QString>(o, QStringLiteral("action")), required<QString>(o, QStringLiteral("id"))};
}

LearnResponse::Rejected LearnResponse::Rejected::fromJson(const QJsonObject &o)
{
    return {required<QString>(o, QStringLiteral("typed")), required<QString>(o, QStringLiteral("kept")),
            required<QString>(o, QStringLiteral("reason"))};
}

LearnResponse LearnResponse::fromJson(const QJsonObject &o)
{
    // Both lists are required, so an answer that rejects nothing still has to carry an empty
    // "rejected" list.
    return {required<QList<Accepted>>(o, QStringLiteral("accepted")),
            required<QList<Rejected>>(o, QStringLiteral("rejected"))};
}

} // namespace Velto
