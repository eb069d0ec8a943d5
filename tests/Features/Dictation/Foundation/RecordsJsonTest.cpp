/*
 * Pins the JSON form of the dictation records: command phrases, replacement pairs, history lines
 * and word timings. Encoding writes keys in a fixed order and leaves out optional values that are
 * absent. Decoding accepts keys in another order and treats a null optional as absent, but throws
 * when a required key is missing or a type is wrong. The tests compare exact bytes, then decode
 * them again, so a renamed key or a changed order shows up at once.
 */
#include "Core/Json/JsonDecode.h"
#include "Models/Dictation/CommandPhrase.h"
#include "Models/Dictation/HistoryLine.h"

#include <gtest/gtest.h>

using namespace Velto;

namespace {
// Parses the bytes and hands the object to the type's own fromJson(), whose DecodingError passes
// through to the EXPECT_THROW checks.
template <typename T>
T decoded(const QByteArray &json)
{
    return T::fromJson(Json::parse(json).toObject());
}

// Builds a fresh line on each call, so a test may change its copy and still compare with an
// untouched one. The optional fields are filled in to make them appear in the JSON.
HistoryLine inserted()
{
    HistoryLine line;
    // This value doesn't fit in 32 bits, so the round trip also shows that the time isn't cut
    // short.
    line.ts = 1'765'000'000'123;
    line.kind = QStringLiteral("inserted");
    line.clientKey = QStringLiteral("k-1");
    line.method = QStringLiteral("paste");
    line.source = QStringLiteral("cloud");
    line.correction = QStringLiteral("none");
    line.app = QStringLiteral("Slack");
    line.appId = QStringLiteral("com.tinyspeck.slackmacgap");
    line.windowTitle = QStringLiteral("general");
    line.modeKey = QStringLiteral("chat");
    line.language = QStringLiteral("en");
    line.chars = 11;
    line.words = 2;
    line.durationMs = 1800;
    line.captures = 1;
    line.correctedChars = 0;
    line.text = QStringLiteral("Hello there");
    return line;
}
} // namespace

TEST(CommandPhrase, RoundTripsWithOptionalKeysLeftOut)
{
    const auto bare = decoded<CommandPhrase>(R"({"kind":"command","phrase":"go"})");
    EXPECT_FALSE(bare.action);
    EXPECT_FALSE(bare.body);
    // Absent values are left out of the output altogether instead of being written as null.
    EXPECT_EQ(bare.toJson().toJson(), R"({"kind":"command","phrase":"go"})");

    // The input has its keys in another order; the output goes back to kind, phrase, body.
    const auto snippet = decoded<CommandPhrase>(R"({"body":"Kind regards","phrase":"sig","kind":"snippet"})");
    EXPECT_FALSE(snippet.action);
    EXPECT_EQ(snippet.body, QStringLiteral("Kind regards"));
    EXPECT_EQ(snippet.toJson().toJson(), R"({"kind":"snippet","phrase":"sig","body":"Kind regards"})");

    // An empty string counts as a value and is written out again, whereas null reads as absent and
    // its key disappears.
    const auto emptyAction = decoded<CommandPhrase>(R"({"kind":"command","phrase":"x","action":"","body":null})");
    EXPECT_EQ(emptyAction.action, QString());
    EXPECT_FALSE(emptyAction.body);
    EXPECT_EQ(emptyAction.toJson().toJson(), R"({"kind":"command","phrase":"x","action":""})");

    for (const char *bad : {R"({"kind":"command"})", R"({"phrase":"x"})", R"({"kind":"command","phrase":3})",
                            R"({"kind":"command","phrase":"x","action":true})"})
        EXPECT_THROW(decoded<CommandPhrase>(bad), Json::DecodingError) << bad;
}

TEST(CommandPhrase, SeededCommands)
{
    const auto &seeded = CommandPhrase::seeded();
    ASSERT_EQ(seeded.size(), 10);
    // Finds the action for a phrase, or nullopt if the list has no such phrase.
    auto actionOf = [&](const char *phrase) -> std::optional<QString> {
        for (const CommandPhrase &c : seeded)
            if (c.phrase == QLatin1String(phrase))
                return c.action;
        return std::nullopt;
    };
    // Several wordings may lead to one action, as with "send it" and "send".
    EXPECT_EQ(actionOf("scratch that"), actionOf("delete that"));
    EXPECT_EQ(actionOf("send it"), actionOf("send"));
    EXPECT_EQ(actionOf("select all"), QStringLiteral("selectAll"));
    EXPECT_EQ(actionOf("new paragraph"), QStringLiteral("paragraph"));
    for (const CommandPhrase &c : seeded) {
        EXPECT_EQ(c.kind, QStringLiteral("command"));
        EXPECT_FALSE(c.body);
        // Has to stop the test if it fails, because the next line dereferences the action.
        ASSERT_TRUE(c.action);
        // The action is stored as plain text, so a misspelled one would still build. Looking it up
        // here proves that it names a real action.
        EXPECT_TRUE(voiceCommandActionFromRaw(*c.action)) << c.action->toStdString();
    }
}

TEST(VoiceCommandAction, RawValuesMatchExactly)
{
    const auto all = allVoiceCommandActions();
    // The ends of the list are pinned, so a new action can't be put before the first or after the
    // last without touching this test.
    ASSERT_EQ(all.first(), VoiceCommandAction::paragraph);
    ASSERT_EQ(all.last(), VoiceCommandAction::selectAll);
    for (VoiceCommandAction a : all)
        EXPECT_EQ(voiceCommandActionFromRaw(rawValue(a)), a);
    EXPECT_EQ(voiceCommandActionFromRaw(QStringLiteral("selectAll")), VoiceCommandAction::selectAll);
    // The spoken phrase "select all" is not a raw name. Phrases are turned into actions by the
    // seeded list, and the raw name is "selectAll" in exactly that case.
    for (const char *refused : {"select all", "selectall", "Send", ""})
        EXPECT_EQ(voiceCommandActionFromRaw(QString::fromLatin1(refused)), std::nullopt) << refused;
    EXPECT_EQ(Json::decode<VoiceCommandAction>(R"("undo")"), VoiceCommandAction::undo);
    EXPECT_THROW(Json::decode<VoiceCommandAction>(R"("Undo")"), Json::DecodingError);
}

TEST(ReplacementPair, RequiresBothKeys)
{
    const auto pair = decoded<ReplacementPair>(R"({"to":"Velto","from":"velto"})");
    EXPECT_EQ(pair.toJson().toJson(), R"({"from":"velto","to":"Velto"})");
    EXPECT_EQ(decoded<ReplacementPair>(pair.toJson().toJson()), pair);
    // Both keys are required, so a null is refused just like a missing key, unlike the optional
    // fields of CommandPhrase.
    EXPECT_THROW(decoded<ReplacementPair>(R"({"from":"a"})"), Json::DecodingError);
    EXPECT_THROW(decoded<ReplacementPair>(R"({"from":"a","to":null})"), Json::DecodingError);
}

TEST(HistoryLine, EncodesInDeclaredOrderAndRoundTrips)
{
    const HistoryLine line = inserted();
    const QByteArray json = line.toJson().toJson();
    // The member appId is written as "bundleId", the one key here that doesn't carry its member's
    // name.
    EXPECT_EQ(json,
              R"({"ts":1765000000123,"kind":"inserted","clientKey":"k-1","method":"paste","source":"cloud",)"
              R"("correction":"none","app":"Slack","bundleId":"com.tinyspeck.slackmacgap","windowTitle":"general",)"
              R"("modeKey":"chat","language":"en","chars":11,"words":2,"durationMs":1800,"captures":1,)"
              R"("correctedChars":0,"text":"Hello there"})");
    EXPECT_EQ(decoded<HistoryLine>(json), line);

    // A marker sets just a time, a kind and a key. The absent optionals vanish, but the five
    // counts are plain numbers and are written as 0.
    HistoryLine marker;
    marker.ts = 5;
    marker.kind = QStringLiteral("edited");
    marker.clientKey = QStringLiteral("k-1");
    EXPECT_EQ(marker.toJson().toJson(),
              R"({"ts":5,"kind":"edited","clientKey":"k-1","chars":0,"words":0,"durationMs":0,"captures":0,)"
              R"("correctedChars":0})");
}

TEST(HistoryLine, DecodingRules)
{
    // Every optional key may be missing or null, "text" among them.
    const auto noText =
        decoded<HistoryLine>(R"({"ts":1,"kind":"inserted","clientKey":"a","method":null,"app":null,"text":null,)"
                             R"("chars":4,"words":1,"durationMs":900,"captures":0,"correctedChars":2})");
    EXPECT_FALSE(noText.text);
    EXPECT_FALSE(noText.method);
    EXPECT_EQ(noText.chars, 4);
    EXPECT_EQ(noText.correctedChars, 2);

    // The first two rows lack a count, which has no default on reading. Next come a count as a
    // string, a fraction, and a missing kind. The last row shows that an optional key may be
    // absent or null but not of another type: a number for "app" is refused.
    const char *bad[] = {
        R"({"ts":1,"kind":"inserted","clientKey":"a","chars":4,"words":1,"durationMs":9,"correctedChars":0})",
        R"({"ts":1,"kind":"inserted","clientKey":"a","chars":4,"words":1,"durationMs":9,"captures":0})",
        R"({"ts":1,"kind":"inserted","clientKey":"a","chars":"4","words":1,"durationMs":9,"captures":0,"correctedChars":0})",
        R"({"ts":1,"kind":"inserted","clientKey":"a","chars":4.5,"words":1,"durationMs":9,"captures":0,"correctedChars":0})",
        R"({"ts":1,"clientKey":"a","chars":4,"words":1,"durationMs":9,"captures":0,"correctedChars":0})",
        R"({"ts":1,"kind":"inserted","clientKey":"a","app":5,"chars":4,"words":1,"durationMs":9,"captures":0,"correctedChars":0})",
    };
    for (const char *json : bad)
        EXPECT_THROW(decoded<HistoryLine>(json), Json::DecodingError) << json;
}

TEST(HistoryLine, EqualityComparesEveryField)
{
    HistoryLine other = inserted();
    EXPECT_EQ(other, inserted());
    other.windowTitle = QStringLiteral("random");
    EXPECT_NE(other, inserted());
    other = inserted();
    // No title at all must differ from a title, just as another title does.
    other.windowTitle.reset();
    EXPECT_NE(other, inserted());
    other = inserted();
    // The added accent makes this a different word, and normalizing it doesn't remove that
    // difference.
    other.text = QStringLiteral("Hello the\u0301re").normalized(QString::NormalizationForm_D);
    EXPECT_NE(other, inserted());
    // Decomposing plain ASCII letters changes nothing, so the line equals the untouched one again.
    other.text = inserted().text->normalized(QString::NormalizationForm_D);
    EXPECT_EQ(other, inserted());
}

TEST(WordTiming, RoundTripsAndRequiresAllKeys)
{
    const WordTiming word{QStringLiteral("hello"), 120, 480};
    EXPECT_EQ(word.toJson().toJson(), R"({"word":"hello","startMs":120,"endMs":480})");
    EXPECT_EQ(decoded<WordTiming>(word.toJson().toJson()), word);
    // One unit of difference at the end, 480 against 481, is enough to make two timings unequal.
    EXPECT_NE(word, (WordTiming{QStringLiteral("hello"), 120, 481}));
    EXPECT_THROW(decoded<WordTiming>(R"({"word":"hello","startMs":120})"), Json::DecodingError);
    EXPECT_THROW(decoded<WordTiming>(R"({"word":"hello","startMs":"120","endMs":1})"), Json::DecodingError);
}
