/*
 * Pins the rules for a Selection, an ordered list of language codes with an optional choice of
 * letters per code. Naming, preferences, the governing language and the wire scripts work on the
 * tidied selection, while the profile list and the JSON coding take it as it stands. The cases are
 * tables run in a loop, and shown() turns a selection into text for failure messages and for
 * comparing tidied results.
 */
#include "Core/Json/JsonDecode.h"
#include "Models/Dictation/DictationLanguages.h"
#include "Support/Utf8.h"

#include <gtest/gtest.h>

using namespace Velto;
using namespace Velto::DictationLanguages;
using Pref = ScriptGuard::Preference;
using Velto::Testing::u8List;

namespace {

// A code given twice keeps its last script, as QHash::insert overwrites.
QHash<QString, QString> letters(std::initializer_list<std::pair<const char *, const char *>> entries)
{
    QHash<QString, QString> out;
    for (const auto &[code, script] : entries)
        out.insert(QString::fromUtf8(code), QString::fromUtf8(script));
    return out;
}

Selection sel(std::initializer_list<const char *> codes,
              std::initializer_list<std::pair<const char *, const char *>> scripts = {})
{
    return Selection{u8List(codes), letters(scripts)};
}

// Writes a selection as, for example, "en,hi {hi:latin}". The codes keep their order because order
// has meaning in a selection.
std::string shown(const Selection &s)
{
    QStringList scripts;
    for (auto it = s.scripts.cbegin(); it != s.scripts.cend(); ++it)
        scripts.push_back(it.key() + u':' + it.value());
    // QHash iterates in no fixed order. Without the sort two equal selections could print
    // differently, and the tidy test compares these strings.
    scripts.sort();
    return (s.codes.join(u',') + QStringLiteral(" {") + scripts.join(u',') + u'}').toStdString();
}

// Order matters in these three: the first code gives the selection its name, so hinglishFirst is
// "Hinglish" while englishThenHinglish is "English".
const Selection hinglishFirst = sel({"hi", "en"}, {{"hi", "latin"}});
const Selection englishThenHinglish = sel({"en", "hi"}, {{"hi", "latin"}});
const Selection englishThenHindi = sel({"en", "hi"});

} // namespace

TEST(DictationLanguages, TidyKeepsKnownCodesOnceAtMostThreeAndOnlyRealLetterChoices)
{
    // In the first case "xx" is unknown and the second "hi" a repeat, which leaves hi, en, ur and
    // ja; the limit of three then cuts ja. When nothing is left, as with "EN" or an empty list,
    // the result is English.
    const struct {
        Selection given;
        Selection expected;
    } cases[] = {
        {sel({"hi", "xx", "hi", "en", "ur", "ja"}), sel({"hi", "en", "ur"})},
        {sel({}), sel({"en"})},
        {sel({"EN"}), sel({"en"})}, // codes match exactly
        {sel({"hi-latn", "en"}), sel({"hi-latn", "en"})},
        // English and Japanese have one kind of letters; "native" is the default.
        {sel({"ur", "hi", "en"}, {{"en", "latin"}, {"ur", "latin"}, {"hi", "latin"}, {"ja", "latin"}}),
         sel({"ur", "hi", "en"}, {{"ur", "latin"}, {"hi", "latin"}})},
        {sel({"ja", "hi"}, {{"ja", "latin"}, {"hi", "native"}}), sel({"ja", "hi"})},
        // Letters of a language left out, or past the third, go with it.
        {sel({"en", "es", "fr", "ur"}, {{"ur", "latin"}, {"ar", "latin"}}), sel({"en", "es", "fr"})},
        {sel({"xx"}, {{"xx", "latin"}}), sel({"en"})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shown(tidied(c.given)), shown(c.expected)) << shown(c.given);
}

TEST(DictationLanguages, LegacyNameIsTheFirstTidyLanguage)
{
    // Hindi with Latin letters is named "Hinglish", without them "Hindi". In the case of "HI" and
    // "de" the first code is unknown in capitals and drops out, so German comes first.
    const struct {
        Selection given;
        const char *name;
    } cases[] = {
        {hinglishFirst, "Hinglish"},
        {sel({"hi", "en"}), "Hindi"},
        {englishThenHinglish, "English"},
        {sel({}), "English"},
        // Untidy selections are tidied first.
        {sel({"xx", "hi", "en"}, {{"hi", "latin"}}), "Hinglish"},
        {sel({"HI", "de"}), "German"},
        {sel({"EN"}, {{"en", "latin"}}), "English"},
        {sel({"no", "en"}), "Norwegian"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(legacyName(c.given), QString::fromUtf8(c.name)) << shown(c.given);
}

TEST(DictationLanguages, PreferencesWithAndWithoutHinglish)
{
    // An entry for "hi-latn" set to Latin is added whenever that code is not chosen itself, even
    // if Hindi is not in the selection. A chosen language without a letter choice gets native.
    const struct {
        Selection given;
        QHash<QString, Pref> expected;
    } cases[] = {
        {englishThenHinglish,
         {{QStringLiteral("en"), Pref::native},
          {QStringLiteral("hi"), Pref::latin},
          {QStringLiteral("hi-latn"), Pref::latin}}},
        {englishThenHindi,
         {{QStringLiteral("en"), Pref::native},
          {QStringLiteral("hi"), Pref::native},
          {QStringLiteral("hi-latn"), Pref::latin}}},
        // "hi-latn" chosen itself keeps what its own entry says.
        {sel({"hi-latn", "en"}), {{QStringLiteral("hi-latn"), Pref::native}, {QStringLiteral("en"), Pref::native}}},
        {sel({"ur", "en"}, {{"ur", "latin"}}),
         {{QStringLiteral("ur"), Pref::latin},
          {QStringLiteral("en"), Pref::native},
          {QStringLiteral("hi-latn"), Pref::latin}}},
        {sel({"xx"}), {{QStringLiteral("en"), Pref::native}, {QStringLiteral("hi-latn"), Pref::latin}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(preferences(c.given).byCode, c.expected) << shown(c.given);
}

TEST(DictationLanguages, GoverningByScriptWithItsFallbacks)
{
    // Letters other than Latin are matched first, in the order of the selection: the mixed
    // Japanese and Arabic text goes to ur, which stands before ja, although en leads and the text
    // has a Latin word. Latin text with no Latin-letter language chosen falls back to "en", even
    // when English is not selected. Hindi with Latin letters is reported as "hi-latn" for
    // Devanagari text too.
    const struct {
        const char *text;
        Selection selection;
        const char *code;
    } cases[] = {
        {"नमस्ते", englishThenHinglish, "hi-latn"},
        {"hello", englishThenHinglish, "en"},
        {"hello", sel({"es", "en"}), "es"},
        {"नमस्ते", englishThenHindi, "hi"},
        {"hello", englishThenHindi, "en"},
        // Digits of a chosen script count as that script.
        {"१२३", englishThenHindi, "hi"},
        // Latin text goes to the first Latin-letter language, Hinglish included.
        {"hello", hinglishFirst, "hi-latn"},
        {"hello", sel({"hi", "en"}), "en"},
        {"hello", sel({"ja", "ur"}), "en"},
        {"東京 and مرحبا", sel({"en", "ur", "ja"}), "ur"},
        {"مرحبا", sel({"en", "ur", "ar"}), "ur"},
        // Nothing of any chosen script and nothing Latin: the first language.
        {"", hinglishFirst, "hi-latn"},
        {"", englishThenHinglish, "en"},
        {"123 !?", sel({"ja", "en"}), "ja"},
        {"привет", sel({"ja", "en"}), "ja"},
        // Untidy selections are tidied first.
        {"hallo", sel({"xx", "de"}), "de"},
        {"", sel({"DE"}), "en"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(governing(QString::fromUtf8(c.text), c.selection), QString::fromUtf8(c.code))
            << c.text << " in " << shown(c.selection);
}

TEST(DictationLanguages, WireScriptsAndTheTwoNeedsRules)
{
    using Map = QMap<QString, QString>;
    // The map lists only chosen languages with letters of their own and writes "native" out in
    // full; with none of them it has no value, not an empty map. Urdu and Arabic in Latin letters
    // need the cloud, while Hindi in Latin letters sets romanize instead. In the Arabic case the
    // Hindi entry counts for nothing because Hindi is not chosen.
    const struct {
        Selection selection;
        std::optional<Map> wire;
        bool needsCloud;
        bool romanizes;
    } cases[] = {
        {sel({"en"}), std::nullopt, false, false},
        {englishThenHinglish, Map{{QStringLiteral("hi"), QStringLiteral("latin")}}, false, true},
        {englishThenHindi, Map{{QStringLiteral("hi"), QStringLiteral("native")}}, false, false},
        {sel({"ja", "en"}), Map{{QStringLiteral("ja"), QStringLiteral("native")}}, false, false},
        {sel({"ur", "en"}, {{"ur", "latin"}}), Map{{QStringLiteral("ur"), QStringLiteral("latin")}}, true, false},
        {sel({"ar"}, {{"ar", "latin"}, {"hi", "latin"}}), Map{{QStringLiteral("ar"), QStringLiteral("latin")}}, true,
         false},
        {sel({"ur", "hi", "th"}, {{"hi", "latin"}}),
         Map{{QStringLiteral("ur"), QStringLiteral("native")},
             {QStringLiteral("hi"), QStringLiteral("latin")},
             {QStringLiteral("th"), QStringLiteral("native")}},
         false, true},
        // Untidy: a fourth language and a code that names nothing add nothing.
        {sel({"en", "es", "fr", "ur"}, {{"ur", "latin"}}), std::nullopt, false, false},
        {sel({"xx", "he", "he"}), Map{{QStringLiteral("he"), QStringLiteral("native")}}, false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(wireScripts(c.selection), c.wire) << shown(c.selection);
        EXPECT_EQ(lettersNeedCloud(c.selection), c.needsCloud) << shown(c.selection);
        EXPECT_EQ(romanize(c.selection), c.romanizes) << shown(c.selection);
    }
}

TEST(DictationLanguages, LetterChoicesPerLanguage)
{
    // Only Hindi, Urdu and Arabic offer both kinds of letters, and of these Hindi alone gets Latin
    // without the cloud. An unknown code, including "UR" in capitals, is treated as Latin only.
    const struct {
        const char *code;
        QList<Letters> choices;
        bool latinNeedsCloud;
    } cases[] = {
        {"en", {Letters::latin}, false},
        {"hi-latn", {Letters::latin}, false},
        {"hi", {Letters::native, Letters::latin}, false},
        {"ur", {Letters::native, Letters::latin}, true},
        {"ar", {Letters::native, Letters::latin}, true},
        {"th", {Letters::native}, false},
        {"he", {Letters::native}, false},
        {"ja", {Letters::native}, false},
        {"zh", {Letters::native}, false},
        {"xx", {Letters::latin}, false},
        {"UR", {Letters::latin}, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(letterChoices(QString::fromUtf8(c.code)), c.choices) << c.code;
        EXPECT_EQ(latinNeedsCloud(QString::fromUtf8(c.code)), c.latinNeedsCloud) << c.code;
    }
}

TEST(DictationLanguages, SelectionProfilesSkipUnknownCodes)
{
    QStringList codes;
    // Unlike tidying, this keeps the repeated "ur" and adds no fallback language; it only drops
    // "xx" and "EN", which match no profile.
    for (const LanguageProfile &p : sel({"ur", "xx", "EN", "hi-latn", "ur"}).profiles())
        codes.push_back(p.code);
    EXPECT_EQ(codes, u8List({"ur", "hi-latn", "ur"}));
}

TEST(DictationLanguages, SelectionCodingRoundTripsInKeyOrder)
{
    // The codes keep their order, but the scripts are written sorted by key, hi before ur, so
    // equal selections give equal bytes. An explicit "native" is written too, since coding does
    // not tidy.
    const Selection selection = sel({"ur", "en", "hi"}, {{"ur", "latin"}, {"hi", "native"}});
    const QByteArray json = selection.toJson().toJson();
    EXPECT_EQ(json, QByteArrayLiteral(R"({"codes":["ur","en","hi"],"scripts":{"hi":"native","ur":"latin"}})"));
    EXPECT_EQ(Json::decode<Selection>(json), selection);
    EXPECT_EQ(sel({}).toJson().toJson(), QByteArrayLiteral(R"({"codes":[],"scripts":{}})"));
    // Decoding accepts the keys in any order and ignores ones it does not know.
    EXPECT_EQ(Json::decode<Selection>(R"({"scripts":{},"codes":["en"],"other":1})"), sel({"en"}));

    // Both keys are required and null does not stand in for either. One element or value of the
    // wrong type refuses the whole selection.
    const char *rejected[] = {
        R"({"codes":["en"]})",
        R"({"scripts":{}})",
        R"({"codes":null,"scripts":{}})",
        R"({"codes":["en",1],"scripts":{}})",
        R"({"codes":["en"],"scripts":{"en":true}})",
        R"({"codes":["en"],"scripts":[]})",
    };
    for (const char *body : rejected)
        EXPECT_THROW(Json::decode<Selection>(QByteArray(body)), Json::DecodingError) << body;
}

TEST(DictationLanguages, AutomaticGivesAnUntidySelectionTheOthersTidy)
{
    // A heard Urdu goes first even with Hindi on; Hindi's names never do.
    EXPECT_EQ(automatic(Writing::latin, true, QStringLiteral("Urdu"), Letters::latin),
              sel({"ur", "en", "hi"}, {{"hi", "latin"}, {"ur", "latin"}}));
    // None of these adds a language: English and Hindi are already in, the two names for Hindi in
    // Latin letters are not taken as a new one, and "klingon" is unknown.
    for (const char *heard : {"en", "hi", "hi-latn", "Hinglish", "klingon"})
        EXPECT_EQ(automatic(Writing::native, true, QString::fromUtf8(heard), Letters::native), sel({"en", "hi"}))
            << heard;
    // The region suffix does not hinder the match: "ur_PK" is heard as Urdu. With the flag false
    // Hindi stays out, and the Latin choice for Urdu is what makes the letters need the cloud.
    const Selection chosen = automatic(Writing::native, false, QStringLiteral("ur_PK"), Letters::latin);
    EXPECT_EQ(chosen, sel({"ur", "en"}, {{"ur", "latin"}}));
    EXPECT_EQ(legacyName(chosen), QStringLiteral("Urdu"));
    EXPECT_TRUE(lettersNeedCloud(chosen));
}
