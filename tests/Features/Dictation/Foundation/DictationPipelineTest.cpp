/*
 * Exercises the rules between recognised speech and its landing: which path a dictation takes,
 * whether a surface takes markup, and which letters the text may keep. The guard, the script check
 * and the romanizer share one idea of script families: text in an unwanted script is respelled
 * when it is Devanagari, and otherwise kept and reported. A language profile supplies the expected
 * script, filler words, spacing and word counts on which those steps lean. Most tests are tables
 * of input and expected output, so a new rule usually means a new row.
 */
#include "Core/Json/JsonDecode.h"
#include "Features/Dictation/Foundation/DictationPipeline.h"

#include <gtest/gtest.h>

using namespace Velto;
using Pref = ScriptGuard::Preference;
using F = ScriptFamily;

TEST(DictationPath, RawValuesAndTheLandingTable)
{
    EXPECT_EQ(rawValue(DictationPath::draftFirst), QStringLiteral("draftFirst"));
    EXPECT_EQ(dictationPathFromRaw(QStringLiteral("typeOnce")), DictationPath::typeOnce);
    // Raw names match by case: "draftonly" is refused although "draftOnly" decodes on the next
    // line.
    EXPECT_EQ(dictationPathFromRaw(QStringLiteral("draftonly")), std::nullopt);
    EXPECT_EQ(Json::decode<DictationPath>(R"("draftOnly")"), DictationPath::draftOnly);

    // The rows show which input wins. Without cloud the answer is draftOnly even with test set,
    // and with cloud the test flag forces typeOnce on a readable native field that would otherwise
    // get draftFirst. From the third row on, cloud is true and test is false, so an unreadable
    // field, or a class such as chromium, terminal or unknown, is by itself enough to fall back to
    // typeOnce.
    const struct {
        bool cloud, test, readable;
        AppClass appClass;
        DictationPath expected;
    } rows[] = {
        {false, true, true, AppClass::native, DictationPath::draftOnly},
        {true, true, true, AppClass::native, DictationPath::typeOnce},
        {true, false, true, AppClass::native, DictationPath::draftFirst},
        {true, false, true, AppClass::mail, DictationPath::draftFirst},
        {true, false, true, AppClass::messages, DictationPath::draftFirst},
        {true, false, true, AppClass::xcode, DictationPath::draftFirst},
        {true, false, true, AppClass::velto, DictationPath::draftFirst},
        {true, false, false, AppClass::native, DictationPath::typeOnce},
        {true, false, true, AppClass::chromium, DictationPath::typeOnce},
        {true, false, true, AppClass::terminal, DictationPath::typeOnce},
        {true, false, true, AppClass::unknown, DictationPath::typeOnce},
    };
    // A failing row prints its three flags as 0 or 1 without separators, followed by the class
    // name, so "100" is cloud on, test off, unreadable.
    for (const auto &r : rows)
        EXPECT_EQ(DictationPipeline::path(r.cloud, r.test, r.readable, r.appClass), r.expected)
            << r.cloud << r.test << r.readable << r.appClass.rawValue().toStdString();
}

TEST(DictationPipeline, AcceptsMarkupForMarkdownAndRichSurfaces)
{
    // Walks the whole surface list, so a newly added surface is checked too. Rich text surfaces
    // are picked up from the renderer's style, but the three markdown ones are named by hand:
    // another markdown surface that takes markup without being rich must be added to this
    // condition.
    for (DictationSurface surface : allDictationSurfaces()) {
        const bool markdownLike = surface == DictationSurface::markdown || surface == DictationSurface::agentPrompt
                                  || surface == DictationSurface::prMarkdown;
        const bool markup = markdownLike || SurfaceRenderer::style(surface).richText;
        // The answer is an optional list. A surface without markup gives nullopt, which differs
        // from a list that is present but empty.
        const auto accepts = DictationPipeline::accepts(surface);
        if (markup)
            EXPECT_EQ(accepts, QStringList{QStringLiteral("markup")}) << rawValue(surface).toStdString();
        else
            EXPECT_EQ(accepts, std::nullopt) << rawValue(surface).toStdString();
    }
    // These fixed cases anchor the loop above, whose expectation is itself computed from
    // SurfaceRenderer and would follow a change made there.
    EXPECT_EQ(DictationPipeline::accepts(DictationSurface::email), QStringList{QStringLiteral("markup")});
    EXPECT_EQ(DictationPipeline::accepts(DictationSurface::plain), std::nullopt);
    EXPECT_EQ(DictationPipeline::accepts(DictationSurface::terminal), std::nullopt);
    // Raw surface names use underscores while the enumerators use camel case, so the two can't be
    // derived from each other by copying the name.
    EXPECT_EQ(rawValue(DictationSurface::agentPrompt), QStringLiteral("agent_prompt"));
    EXPECT_EQ(dictationSurfaceFromRaw(QStringLiteral("editor_code")), DictationSurface::editorCode);
}

TEST(DictationPipeline, GuardKeepsTheLettersTheUserWants)
{
    const LanguageProfile hindi = LanguageProfile::byCode().value(QStringLiteral("hi"));
    const LanguageProfile english = LanguageProfile::defaultProfile();
    // Here romanized lists the families that were respelled and unexpected those left in the text
    // against the preference. In the mixed row "नमस्ते" becomes "namaste" and lands in the first
    // list, while "привет" stays as it is and lands in the second. The native rows never change
    // the text: Devanagari is fine for the Hindi profile, but the English profile reports it.
    const struct {
        const char *name;
        QString text;
        Pref preference;
        LanguageProfile profile;
        QString expectedText;
        QList<F> romanized;
        QList<F> unexpected;
    } rows[] = {
        {"empty", QString(), Pref::latin, hindi, QString(), {}, {}},
        {"any", QStringLiteral("क्या बात है"), Pref::any, hindi, QStringLiteral("क्या बात है"), {}, {}},
        {"latin text", QStringLiteral("kya baat hai"), Pref::latin, hindi, QStringLiteral("kya baat hai"), {}, {}},
        {"devanagari to latin",
         QStringLiteral("क्या बात है।"),
         Pref::latin,
         hindi,
         QStringLiteral("kya baat hai."),
         {F::devanagari},
         {}},
        {"arabic stays", QStringLiteral("مرحبا"), Pref::latin, hindi, QStringLiteral("مرحبا"), {}, {F::arabic}},
        {"mixed with cyrillic",
         QStringLiteral("नमस्ते привет"),
         Pref::latin,
         hindi,
         QStringLiteral("namaste привет"),
         {F::devanagari},
         {F::cyrillic}},
        {"native hindi", QStringLiteral("नमस्ते"), Pref::native, hindi, QStringLiteral("नमस्ते"), {}, {}},
        {"native latin profile",
         QStringLiteral("नमस्ते"),
         Pref::native,
         english,
         QStringLiteral("नमस्ते"),
         {},
         {F::devanagari}},
    };
    for (const auto &r : rows) {
        // The empty last argument means no personal spellings, so these results come from the
        // letter rules alone.
        const auto result = DictationPipeline::guarded(r.text, r.preference, r.profile, {});
        EXPECT_EQ(result, (DictationPipeline::Guarded{r.expectedText, r.romanized, r.unexpected}))
            << r.name << " gave " << result.text.toStdString();
    }

    // The user's own spelling wins.
    const auto mine = DictationPipeline::guarded(QStringLiteral("ठीक है"), Pref::latin, hindi,
                                                 {{QStringLiteral(" ठीक "), QStringLiteral("thik")}});
    // The key was given with blanks around it and still matched, so spellings are trimmed before
    // lookup. The other word has no entry and goes through the rules as "hai".
    EXPECT_EQ(mine.text, QStringLiteral("thik hai"));

    // The log line carries the session number and the family names but not the text itself; the
    // "x" appears nowhere in it.
    EXPECT_EQ(DictationPipeline::logLine(7, {QStringLiteral("x"), {F::devanagari}, {F::arabic, F::cyrillic}}),
              QStringLiteral("session 7 script guard romanized=[devanagari] unexpected=[arabic,cyrillic]"));
    // With both lists empty there is nothing to report, and the result is nullopt rather than a
    // line with empty brackets.
    EXPECT_EQ(DictationPipeline::logLine(7, {QStringLiteral("x"), {}, {}}), std::nullopt);
}

TEST(ScriptGuard, FamiliesAndVerdicts)
{
    // Characters shared between scripts have no family: the ASCII digit, the space, the combining
    // accent and the emoji. A Devanagari digit (U+0966) does count as Devanagari, and the
    // multiplication sign U+00D7 counts as Latin. Georgian U+10D0 falls into the catch-all family.
    // U+20001 lies beyond the first plane, which is why the table holds whole code points instead
    // of UTF-16 units.
    const std::pair<char32_t, std::optional<F>> scalars[] = {
        {U'7', std::nullopt},   {U' ', std::nullopt},    {0x00E9, F::latin},      {0x00DF, F::latin},
        {0x00D7, F::latin},     {0x093E, F::devanagari}, {0x0966, F::devanagari}, {0x3002, F::cjk},
        {0xAC00, F::cjk},       {0x0436, F::cyrillic},   {0x10D0, F::other},      {0x05D0, F::hebrew},
        {0x0301, std::nullopt}, {0x0E01, F::thai},       {0x03B1, F::greek},      {0x1F600, std::nullopt},
        {0x20001, F::cjk},
    };
    // The cast makes the stream print a number, shown in hex to match the table.
    for (const auto &[scalar, family] : scalars)
        EXPECT_EQ(ScriptFamilies::of(scalar), family) << std::hex << uint32_t(scalar);

    const LanguageProfile hindi = LanguageProfile::byCode().value(QStringLiteral("hi"));
    // Latin words beside Devanagari are accepted under the native preference, so mixed Hindi and
    // English speech raises nothing.
    EXPECT_EQ(ScriptGuard::check(QStringLiteral("नमस्ते and hello"), Pref::native, hindi), ScriptGuard::Verdict{});
    EXPECT_EQ(ScriptGuard::check(QStringLiteral("मरحبا नमस्ते"), Pref::native, hindi),
              (ScriptGuard::Verdict{true, {F::arabic}}));
    // One danda is enough to report Devanagari here, though the text holds no Devanagari letter.
    EXPECT_EQ(ScriptGuard::check(QStringLiteral("ok। привет ελα"), Pref::latin, hindi),
              (ScriptGuard::Verdict{true, {F::cyrillic, F::devanagari, F::greek}}));
    // Decomposed accents and emoji variation selectors belong to no family.
    EXPECT_EQ(ScriptGuard::check(QStringLiteral("cafe\u0301 \u2764\uFE0F"), Pref::latin, hindi),
              ScriptGuard::Verdict{});
    // A script without a family of its own is still reported, as other, instead of passing
    // unnoticed.
    EXPECT_EQ(ScriptGuard::check(QStringLiteral("\u10D0"), Pref::latin, hindi),
              (ScriptGuard::Verdict{true, {F::other}}));
    EXPECT_EQ(ScriptGuard::Preferences::standard().byCode.value(QStringLiteral("hi-latn")), Pref::latin);
}

TEST(Romanizer, SpellsHindiInLatinLetters)
{
    // The short rows pin the unwritten vowel "a". It drops at the end of "kamal" and inside
    // "kamra", but stays after the cluster in "mitra" and in the single letter "ka". The nasal dot
    // follows the next consonant: "sambandh" has m before b and n before dh. A stray vowel sign
    // gives "a", a stray virama comes back unchanged, and a zero-width joiner disappears. In
    // "kamala kamal" the first word's last "a" is the Latin letter typed after it.
    const std::pair<const char *, const char *> rows[] = {
        {"hello, world", "hello, world"},
        {"१२", "12"},
        {"नमस्ते।", "namaste."},
        {"क्या बात है", "kya baat hai"},
        {"कमल", "kamal"},
        {"कमरा", "kamra"},
        {"मित्र", "mitra"},
        {"हिंदी", "hindi"},
        {"संबंध", "sambandh"},
        {"ज्ञान", "gyaan"},
        {"दुःख", "duhkh"},
        {"आई", "aai"},
        {"क", "ka"},
        {"नल", "nal"},
        {"ा", "a"},
        {"्", "्"},
        {"क\u200Dया", "kaya"},
        {"कमलa कमल", "kamala kamal"},
        {"ज़मीन", "zameen"},
    };
    for (const auto &[in, out] : rows)
        EXPECT_EQ(Romanizer::toLatin(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;

    EXPECT_EQ(Romanizer::toLatin(QStringLiteral("ठीक"), {{QStringLiteral("ठीक"), QStringLiteral("thik")}}),
              QStringLiteral("thik"));
    EXPECT_FALSE(Romanizer::needsRomanizing(QStringLiteral("plain text")));
    // U+A8E0 lies in the Devanagari Extended block, so the test for Devanagari has to look past
    // the main block at U+0900.
    EXPECT_TRUE(Romanizer::needsRomanizing(QStringLiteral("x\uA8E0")));
}

TEST(Romanizer, LearnsOnlyRealRespellings)
{
    using Romanizer::Learned;
    const QString kya = QStringLiteral("क्या");
    // Both sides are trimmed first. A lone leading capital is taken as sentence case, so "Kyaa" is
    // stored as "kyaa" and "Kya" teaches nothing, being what the rules already give, while "KYAA"
    // keeps its capitals. The longest spelling accepted is 64 characters; 65 is refused. A line
    // break inside the spelling, a source made of digits, an empty source or an unchanged word
    // also yields nullopt.
    const struct {
        QString from;
        QString to;
        std::optional<Learned> expected;
    } rows[] = {
        {kya, QStringLiteral("kyaa"), Learned{kya, QStringLiteral("kyaa")}},
        {QStringLiteral(" क्या\n"), QStringLiteral(" kyaa "), Learned{kya, QStringLiteral("kyaa")}},
        {kya, QStringLiteral("Kyaa"), Learned{kya, QStringLiteral("kyaa")}},
        {kya, QStringLiteral("Kya"), std::nullopt},
        {kya, QStringLiteral("KYAA"), Learned{kya, QStringLiteral("KYAA")}},
        {QStringLiteral("क्या ठीक"), QStringLiteral("kya theek"), std::nullopt},
        {kya, kya, std::nullopt},
        {kya, QString(65, u'a'), std::nullopt},
        {kya, QString(64, u'a'), Learned{kya, QString(64, u'a')}},
        {kya, QStringLiteral("ky\naa"), std::nullopt},
        {QStringLiteral("१२"), QStringLiteral("twelve"), std::nullopt},
        {QString(), QStringLiteral("x"), std::nullopt},
    };
    for (const auto &r : rows)
        EXPECT_EQ(Romanizer::learn(r.from, r.to), r.expected) << r.to.toStdString();
}

TEST(LanguageProfile, FillerPatternsAndJoinSpacing)
{
    const auto profile = [](const char *code) { return LanguageProfile::byCode().value(QLatin1String(code)); };
    // The look-around treats letters, digits, apostrophes and hyphens as part of a word, so "hm"
    // inside "hm-hm" is left alone. The closing ",?" takes a following comma along: in "euh, oui"
    // the match is "euh,".
    EXPECT_EQ(profile("fr").fillerPattern(false),
              QStringLiteral("(?<![\\p{L}\\p{N}'-])(?:euh+|heu+|hm+)(?![\\p{L}\\p{N}'-]),?"));
    // The two phrases include their comma, so "you know" without one is not a filler. The bare
    // "er" can't bite into "error", because the look-ahead refuses the next "r".
    EXPECT_EQ(profile("en").fillerPattern(true),
              QStringLiteral("(?<![\\p{L}\\p{N}'-])(?:erm+|um+|uh+|er|ah+|hm+|mm+|you know,|i mean,)"
                             "(?![\\p{L}\\p{N}'-]),?"));
    // A language without fillers gives nullopt; an empty group would match at any position in the
    // text.
    EXPECT_EQ(profile("ur").fillerPattern(false), std::nullopt);
    EXPECT_EQ(profile("ur").fillerPattern(true), std::nullopt);
    const auto japanese = profile("ja").fillerPattern(false);
    // Stops the test here if there is no pattern, since the next lines dereference it.
    ASSERT_TRUE(japanese);
    // The pattern opens without the look-behind used for French and English. Japanese is written
    // without spaces, so a filler normally touches other letters and that guard would reject it.
    EXPECT_TRUE(japanese->startsWith(QStringLiteral("(?:")));
    EXPECT_TRUE(japanese->endsWith(QStringLiteral(",?")));

    const LanguageProfile en = profile("en");
    const LanguageProfile ja = profile("ja");
    auto c = [](const char *s) { return std::optional<QString>(QString::fromUtf8(s)); };
    // The arguments are the character left of the seam and the one right of it. No space is added
    // after an opening bracket, before a comma, beside a blank, or when one side is missing.
    EXPECT_FALSE(en.joinSpace(c("("), c("a")));
    EXPECT_FALSE(en.joinSpace(c("a"), c(",")));
    EXPECT_FALSE(en.joinSpace(c("a"), std::nullopt));
    EXPECT_FALSE(en.joinSpace(c(" "), c("a")));
    EXPECT_TRUE(en.joinSpace(c("a"), c("b")));
    // Japanese still puts a space between two Latin letters, or a digit and a letter. One Han
    // character on either side is enough to drop it.
    EXPECT_TRUE(ja.joinSpace(c("a"), c("b")));
    EXPECT_TRUE(ja.joinSpace(c("7"), c("b")));
    EXPECT_FALSE(ja.joinSpace(c("a"), c("日")));
    EXPECT_FALSE(ja.joinSpace(c("日"), c("。")));

    EXPECT_EQ(profile("hi").terminalMark, QStringLiteral("\u0964"));
    EXPECT_TRUE(profile("ar").sentenceEnders.contains(QStringLiteral("?")));
    EXPECT_EQ(profile("ar").terminalMark, QStringLiteral("."));
    EXPECT_TRUE(en.capitalisesStandaloneI);
    EXPECT_TRUE(profile("de").commaHedges.isEmpty());
}

TEST(LanguageProfile, CodesAndWordCounts)
{
    // Names are trimmed and matched without regard to case, and an underscore works like a hyphen.
    // A region or script suffix is dropped, as in "pt-BR" to "pt", unless the full code has its
    // own profile, as "hi-latn" does. An unknown or blank name gives nullopt, not a default.
    const std::pair<const char *, std::optional<QString>> codes[] = {
        {" Hindi \n", QStringLiteral("hi")},
        {"HI_IN", QStringLiteral("hi")},
        {"hi-Latn", QStringLiteral("hi-latn")},
        {"pt-BR", QStringLiteral("pt")},
        {"zh-Hans", QStringLiteral("zh")},
        {"nb", QStringLiteral("no")},
        {"Hinglish", QStringLiteral("hi-latn")},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"-", std::nullopt},
        {"xx-yy", std::nullopt},
    };
    for (const auto &[name, code] : codes)
        EXPECT_EQ(LanguageProfile::codeFor(QString::fromUtf8(name)), code) << name;
    // Unlike codeFor(), named() always has to return a profile, so an unknown name falls back to
    // English here.
    EXPECT_EQ(LanguageProfile::named(QStringLiteral("klingon")).displayName, QStringLiteral("English"));

    const LanguageProfile english = LanguageProfile::defaultProfile();
    const LanguageProfile japanese = LanguageProfile::byCode().value(QStringLiteral("ja"));
    EXPECT_EQ(english.countWords(QString()), 0);
    EXPECT_EQ(japanese.countWords(QString()), 0);
    // Runs of blanks count as one break: the double space doesn't add an empty word.
    EXPECT_EQ(english.countWords(QStringLiteral("a  b\nc")), 3);
    EXPECT_EQ(japanese.countWords(QStringLiteral("。！")), 0);
    // This is a lower bound, since the rule to hold is that letters count for something while bare
    // punctuation, as above, counts for zero.
    EXPECT_GE(japanese.countWords(QStringLiteral("abc")), 1);
    // Han beyond the first plane is letters too, not two surrogate halves.
    EXPECT_GE(japanese.countWords(QString::fromUcs4(U"\U00020000\U00020001")), 1);
    EXPECT_GE(LanguageProfile::byCode().value(QStringLiteral("zh")).countWords(QString::fromUcs4(U"\U0002A6A5")), 1);
}
