/*
 * Pins the JSON form of the dictation records in both directions: which answers are accepted, what
 * absent keys turn into, and the exact bytes of the request bodies. The decode and encode tables
 * hold callables, so records of different types fit into one suite. The last part checks how the
 * stats assign words to days. Nothing here goes over the network.
 */
#include "Core/Json/JsonDecode.h"
#include "Models/Dictation/DictationAccountRecords.h"
#include "Models/Dictation/DictationRecords.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QTimeZone>

#include <functional>

using namespace Velto;

namespace {

// Tells refusal from acceptance and drops the record itself. Only DecodingError counts as a
// refusal; any other exception passes through and fails the test instead of reading as "refused".
template <typename T>
bool decodes(const char *json)
{
    try {
        Json::decode<T>(QByteArray(json));
        return true;
    } catch (const Json::DecodingError &) {
        return false;
    }
}

// The record type is fixed inside the callable, so one table can mix settings, tokens, sessions
// and the rest.
struct DecodeCase {
    // Serves as failure text and, after its other characters are replaced, as the gtest case name,
    // so it has to stay unique within the suite.
    const char *name;
    std::function<bool()> decode;
    bool ok;
};

} // namespace

class DictationDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DictationDecoding, AcceptsOrRefusesTheWholeAnswer)
{
    EXPECT_EQ(GetParam().decode(), GetParam().ok) << GetParam().name;
}

// The cases hold to a few rules: a required key may be neither absent nor null, an optional one
// may be either, and a value of the wrong type is refused even when its key is optional. One bad
// element refuses the whole answer, and keys the record does not know are ignored.
INSTANTIATE_TEST_SUITE_P(
    Records, DictationDecoding,
    ::testing::Values(
        // Settings.
        DecodeCase{"settings empty", [] { return decodes<DictationSettingsResponse>("{}"); }, true},
        DecodeCase{"settings enabled null", [] { return decodes<DictationSettingsResponse>(R"({"enabled":null})"); },
                   true},
        DecodeCase{"settings enabled string", [] { return decodes<DictationSettingsResponse>(R"({"enabled":"yes"})"); },
                   false},
        DecodeCase{"settings retention double",
                   [] { return decodes<DictationSettingsResponse>(R"({"retentionDays":1.5})"); }, false},
        // Speech token.
        DecodeCase{"token only", [] { return decodes<SttToken>(R"({"token":"t"})"); }, true},
        DecodeCase{"token missing", [] { return decodes<SttToken>(R"({"expiresIn":60})"); }, false},
        DecodeCase{"token null", [] { return decodes<SttToken>(R"({"token":null})"); }, false},
        DecodeCase{"token bad mode",
                   [] { return decodes<SttToken>(R"({"token":"t","modes":[{"key":"a"},{"label":"b"}]})"); }, false},
        DecodeCase{"token bad pair", [] { return decodes<SttToken>(R"({"token":"t","replacements":[{"from":"a"}]})"); },
                   false},
        DecodeCase{"token keyterm number", [] { return decodes<SttToken>(R"({"token":"t","keyterms":["a",1]})"); },
                   false},
        // Second hearing and polish.
        DecodeCase{"transcribe no text", [] { return decodes<TranscribeResponse>(R"({"ms":3})"); }, false},
        DecodeCase{"transcribe null text", [] { return decodes<TranscribeResponse>(R"({"text":null})"); }, false},
        DecodeCase{"transcribe extra keys", [] { return decodes<TranscribeResponse>(R"({"text":"x","other":[1]})"); },
                   true},
        DecodeCase{"polish empty", [] { return decodes<PolishResponse>("{}"); }, true},
        DecodeCase{"polish markup string", [] { return decodes<PolishResponse>(R"({"markup":"true"})"); }, false},
        // Device, batch, sessions.
        DecodeCase{"device ok",
                   [] {
                       // Both flags and the device's two ids are present here; the next case drops
                       // installId alone and is refused.
                       return decodes<DeviceRegisterResponse>(
                           R"({"device":{"id":"d","installId":"i"},"keepText":false,"enabled":true})");
                   },
                   true},
        DecodeCase{
            "device no installId",
            [] { return decodes<DeviceRegisterResponse>(R"({"device":{"id":"d"},"keepText":false,"enabled":true})"); },
            false},
        DecodeCase{"batch no keepText", [] { return decodes<SessionBatchResponse>(R"({"received":1,"stored":1})"); },
                   false},
        DecodeCase{"sessions cursor null",
                   [] { return decodes<DictationSessions>(R"({"items":[],"nextCursor":null,"total":null})"); }, true},
        DecodeCase{"sessions no items", [] { return decodes<DictationSessions>(R"({"total":3})"); }, false},
        DecodeCase{"session without words",
                   [] {
                       // The only thing missing is the item's word count, and that is enough to
                       // refuse the whole page of sessions.
                       return decodes<DictationSessions>(R"({"items":[{"id":"a","startedAt":1,"kind":"inserted"}]})");
                   },
                   false},
        // Stats.
        DecodeCase{
            "stats no streak",
            [] {
                // The streak may be absent altogether, but see the half streak below: once the
                // object is there, it has to be complete.
                return decodes<DictationStats>(
                    R"({"range":"7d","totals":{"sessions":1,"words":2,"savedMinutes":12,"medianWpm":90},"days":[]})");
            },
            true},
        DecodeCase{
            "stats day without words",
            [] {
                // The totals are complete; the single day without a word count refuses the answer.
                return decodes<DictationStats>(
                    R"({"range":"7d","totals":{"sessions":1,"words":2,"savedMinutes":1,"medianWpm":9},"days":[{"date":"2026-01-01","sessions":1}]})");
            },
            false},
        DecodeCase{
            "stats streak half",
            [] {
                // A streak with only its current value is refused and not read as if there were no
                // streak.
                return decodes<DictationStats>(
                    R"({"range":"7d","totals":{"sessions":1,"words":2,"savedMinutes":1,"medianWpm":9},"days":[],"streak":{"current":1}})");
            },
            false},
        // Dictionary and learning.
        DecodeCase{"term bare", [] { return decodes<DictionaryList>(R"({"items":[{"id":"1","term":"Velto"}]})"); },
                   true},
        DecodeCase{"term without id",
                   [] { return decodes<DictionaryList>(R"({"items":[{"id":"1","term":"a"},{"term":"b"}]})"); }, false},
        DecodeCase{"term starred string",
                   [] { return decodes<DictionaryList>(R"({"items":[{"id":"1","term":"a","starred":"no"}]})"); },
                   false},
        DecodeCase{"learn empty lists", [] { return decodes<LearnResponse>(R"({"accepted":[],"rejected":[]})"); },
                   true},
        DecodeCase{"learn no rejected", [] { return decodes<LearnResponse>(R"({"accepted":[]})"); }, false},
        DecodeCase{"learn accepted without id",
                   [] {
                       // The accepted entry has its words and its action but no id, so it is
                       // refused.
                       return decodes<LearnResponse>(
                           R"({"accepted":[{"typed":"a","kept":"b","action":"pair"}],"rejected":[]})");
                   },
                   false}),
    [](const auto &info) {
        std::string n = info.param.name;
        // gtest allows only letters, digits and underscores in case names, so "settings enabled
        // null" becomes settings_enabled_null. Names that differ only in the replaced characters
        // would collide. The cast matters because isalnum is undefined for negative char values.
        for (char &c : n)
            if (!isalnum(uchar(c)))
                c = '_';
        return n;
    });

TEST(DictationRecords, AbsentOrNullTakesTheTablesDefaults)
{
    // A null value takes the default just as an absent key does: enabled comes out true, the same
    // as keepText, which is not in the JSON at all.
    const auto settings = Json::decode<DictationSettingsResponse>(R"({"enabled":null})");
    EXPECT_TRUE(settings.enabled);
    EXPECT_TRUE(settings.keepText);
    EXPECT_FALSE(settings.onDeviceOnly);
    EXPECT_FALSE(settings.retentionDays);
    EXPECT_FALSE(settings.autoLearn);

    // Only the token and the mode's key are given. The missing label falls back to the key,
    // "mail", and the token's lifetime to 60.
    const auto token = Json::decode<SttToken>(R"({"token":"t","modes":[{"key":"mail"}]})");
    EXPECT_EQ(token.expiresIn, 60);
    EXPECT_FALSE(token.onDeviceOnly);
    EXPECT_TRUE(token.keyterms.isEmpty());
    ASSERT_EQ(token.modes.size(), 1);
    EXPECT_EQ(token.modes[0].label, QStringLiteral("mail"));
    EXPECT_TRUE(token.modes[0].bindings.isEmpty());
    EXPECT_FALSE(token.modes[0].isFallback);
    EXPECT_EQ(token.modes[0].rules, ModeRules{});

    const auto polish = Json::decode<PolishResponse>("{}");
    // QString compares a null and an empty string as equal, so this holds for either.
    EXPECT_EQ(polish.text, QString());
    EXPECT_FALSE(polish.polished || polish.model || polish.ms || polish.markup || polish.reason);

    // The minutes arrive as the integer 12 and are read into a floating-point field.
    const auto stats = Json::decode<DictationStats>(
        R"({"range":"7d","totals":{"sessions":1,"words":2,"savedMinutes":12,"medianWpm":90},"days":[]})");
    EXPECT_DOUBLE_EQ(stats.totals.savedMinutes, 12.0);
    EXPECT_FALSE(stats.streak);

    const auto list = Json::decode<DictionaryList>(R"({"items":[{"id":"1","term":"Velto"}]})");
    EXPECT_FALSE(list.items[0].replacement);
    EXPECT_FALSE(list.items[0].starred);
}

// Pairs a body with the exact text it has to produce. The body is built when the test runs, not
// when the table is set up.
struct EncodeCase {
    const char *name;
    std::function<Json::OrderedObject()> body;
    QByteArray json;
};

class DictationEncoding : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(DictationEncoding, WritesExactlyItsKeys)
{
    // Compares bytes, not parsed JSON, so the order of the keys and the absence of spaces count as
    // well.
    EXPECT_EQ(GetParam().body().toJson(), GetParam().json) << GetParam().name;
}

// Optional fields without a value are left out entirely, while lists, maps and flags that belong
// to the body are written even when empty or false. The bare polish body therefore still carries
// its two flags and an empty directives list.
INSTANTIATE_TEST_SUITE_P(
    Bodies, DictationEncoding,
    ::testing::Values(
        EncodeCase{"polish bare", [] { return PolishBody{QStringLiteral("hi")}.toJson(); },
                   R"({"text":"hi","romanize":false,"fixGrammar":false,"directives":[]})"},
        EncodeCase{
            "polish full",
            [] {
                // The slash shows that the writer leaves "/" unescaped.
                PolishBody b{QStringLiteral("a/b")};
                b.modeKey = QStringLiteral("email");
                b.surface = QStringLiteral("chat_work");
                b.languages = {QStringLiteral("en")};
                // Optional as a whole: the bare body above has no scripts key, while here the map
                // is written as an object.
                b.scripts = QMap<QString, QString>{{QStringLiteral("hi"), QStringLiteral("latin")}};
                b.accepts = QStringList{QStringLiteral("markup")};
                // The second part has no value and disappears from the output, while the empty
                // list of terms is written as [].
                b.context = PolishContext{QStringLiteral("Mail"), std::nullopt, QStringLiteral("Dear"), QStringList{}};
                // A pair is written as a two-element array, ["teh","the"], and not as an object
                // with named keys.
                b.spellings = QList<ReplacementPair>{{QStringLiteral("teh"), QStringLiteral("the")}};
                b.rawDraft = QStringLiteral("raw");
                // Only the winner and the 120 ms are written; the two parts without a value leave
                // no key behind.
                b.stt = SttInfo{QStringLiteral("assembly"), std::nullopt, 120, std::nullopt};
                return b.toJson();
            },
            R"({"text":"a/b","romanize":false,"fixGrammar":false,"modeKey":"email","directives":[],"surface":"chat_work","languages":["en"],"scripts":{"hi":"latin"},"accepts":["markup"],"context":{"app":"Mail","before":"Dear","terms":[]},"spellings":[["teh","the"]],"rawDraft":"raw","stt":{"winner":"assembly","assemblyMs":120}})"},
        EncodeCase{"transcribe no terms",
                   [] {
                       // An empty list of keyterms is still sent as [].
                       return TranscribeBody{QStringLiteral("AAA="), {QStringLiteral("en")}, {}}.toJson();
                   },
                   R"({"audio":"AAA=","languages":["en"],"keyterms":[]})"},
        EncodeCase{
            "device bare",
            [] {
                // Permissions and settings were never set and still appear, as empty objects.
                return DeviceRegisterBody{QStringLiteral("i"), QStringLiteral("mac"), QStringLiteral("box")}.toJson();
            },
            R"({"installId":"i","platform":"mac","name":"box","permissions":{},"settings":{}})"},
        EncodeCase{"batch empty", [] { return SessionBatchBody{}.toJson(); }, R"({"items":[]})"},
        EncodeCase{
            "item without text",
            [] {
                // The line has a text, but the flag false keeps it out of the item while the app
                // name stays. The counts come from the line's own fields and not from the text:
                // chars is 0 although the text has six letters.
                HistoryLine l{5, QStringLiteral("inserted"), QStringLiteral("k")};
                l.app = QStringLiteral("Kate");
                l.text = QStringLiteral("secret");
                return SessionItem::from(l, false).toJson();
            },
            R"({"clientKey":"k","startedAt":5,"kind":"inserted","app":"Kate","chars":0,"words":0,"durationMs":0,"captures":0,"correctedChars":0,"editedAfter":false})"},
        EncodeCase{"edits", [] { return EditMarkersBody{{QStringLiteral("a")}}.toJson(); }, R"({"clientKeys":["a"]})"},
        EncodeCase{"add term", [] { return AddTermBody{QStringLiteral("Velto")}.toJson(); },
                   R"({"term":"Velto","starred":false})"},
        EncodeCase{"terms empty", [] { return TermsBody{}.toJson(); }, R"({"terms":[]})"},
        EncodeCase{
            "learn",
            [] {
                // The words before and after are both written, even though the first list is
                // empty.
                return LearnBody{QStringLiteral("i"),
                                 QStringLiteral("edit"),
                                 {LearnItem{QStringLiteral("teh"),
                                            QStringLiteral("the"),
                                            {},
                                            {QStringLiteral("cat")},
                                            QStringLiteral("pair")}}}
                    .toJson();
            },
            R"({"installId":"i","origin":"edit","items":[{"typed":"teh","kept":"the","before":[],"after":["cat"],"hint":"pair"}]})"}),
    [](const auto &info) {
        // The same replacement as for the decode cases, so "item without text" becomes
        // item_without_text.
        std::string n = info.param.name;
        for (char &c : n)
            if (!isalnum(uchar(c)))
                c = '_';
        return n;
    });

TEST(DictationRecords, SttInfoReadsWhatItWrites)
{
    // The third part is left unset to show that a gap survives writing and reading. A null winner
    // reads the same as no winner at all and gives the default record.
    const SttInfo info{QStringLiteral("deepgram"), QStringLiteral("lag"), std::nullopt, 300};
    EXPECT_EQ(Json::decode<SttInfo>(info.toJson().toJson()), info);
    EXPECT_EQ(Json::decode<SttInfo>(R"({"winner":null})"), SttInfo{});
}

// The day key is UTC whatever the zone; the seven days step in the caller's
// zone.
struct StatsCase {
    const char *name;
    QByteArray zone;
    // Carries its own zone, which decides where the steps of one day fall.
    QDateTime now;
    QString today; // UTC key of now
    // Six days back and not seven, because today is itself one of the seven days.
    QString first; // key of now - 6 days
};

class DictationStatsViews : public ::testing::TestWithParam<StatsCase> {};

TEST_P(DictationStatsViews, KeyDaysInUtc)
{
    const StatsCase &c = GetParam();
    DictationStats stats;
    // Today appears twice, and the first entry wins: 40 words, neither 99 nor the sum of 139. The
    // entry from 2000 lies outside the seven days and must not show up among them.
    stats.days = {{c.today, 2, 40}, {c.today, 9, 99}, {QStringLiteral("2000-01-01"), 1, 5}};
    EXPECT_EQ(DictationStats::isoDay(c.now), c.today);
    EXPECT_EQ(stats.wordsToday(c.now), 40);
    EXPECT_EQ(stats.wordsByDay().value(c.today), 40);
    const QList<DictationStats::Day> seven = stats.lastSevenDays(c.now);
    // Fatal on purpose: first() and last() below need a list that is not empty.
    ASSERT_EQ(seven.size(), 7);
    EXPECT_EQ(seven.first().date, c.first);
    // The stats have no entry for this day, so it is filled in with zeros and the list stays at
    // seven days without gaps.
    EXPECT_EQ(seven.first().words, 0);
    // Today comes last and keeps the whole first entry, its 2 sessions as well as its 40 words.
    EXPECT_EQ(seven.last(), (DictationStats::Day{c.today, 2, 40}));

    // Without any recorded day the views still answer, with zeros.
    DictationStats empty;
    EXPECT_EQ(empty.wordsToday(c.now), 0);
    for (const DictationStats::Day &d : empty.lastSevenDays(c.now))
        EXPECT_EQ(d.words + d.sessions, 0);
}

// In the Cairo case 00:30 on the 10th is 22:30 UTC on the 9th, so today's key is 2026-03-09, and
// six days earlier gives 2026-03-03. The UTC case goes from the 10th to the 4th without such a
// shift.
INSTANTIATE_TEST_SUITE_P(
    Zones, DictationStatsViews,
    ::testing::Values(StatsCase{"utc", "UTC", QDateTime(QDate(2026, 3, 10), QTime(12, 0), QTimeZone("UTC")),
                                QStringLiteral("2026-03-10"), QStringLiteral("2026-03-04")},
                      // 00:30 two hours ahead of UTC is still the previous day in UTC.
                      StatsCase{"ahead", "Africa/Cairo",
                                QDateTime(QDate(2026, 3, 10), QTime(0, 30), QTimeZone("Africa/Cairo")),
                                QStringLiteral("2026-03-09"), QStringLiteral("2026-03-03")}),
    [](const auto &info) { return std::string(info.param.name); });
