// Lessons from edits: words, candidates, verdicts, sound keys and the merge,
// each as a table of cases.

#include "Features/Dictation/Records/AutoLearn.h"
#include "Support/Utf8.h"

#include <gtest/gtest.h>

#include <QtCore/QLocale>

using namespace Velto;
using namespace Velto::AutoLearn;

namespace {

using Velto::Testing::u8;
using Velto::Testing::u8List;

Candidate candidate(const char *typed, const char *kept, QStringList before, QStringList after, bool start)
{
    return Candidate{u8(typed), u8(kept), std::move(before), std::move(after), start};
}

} // namespace

TEST(AutoLearnWords, CoresAndSentenceStarts)
{
    struct Case {
        const char *text;
        QList<Word> expected;
    };
    const QList<Case> cases = {
        {"Hello world. this is", {{u8("Hello"), true}, {u8("world"), false}, {u8("this"), true}, {u8("is"), false}}},
        {"\"Quote,\" she said! -- Next",
         {{u8("Quote"), true}, {u8("she"), false}, {u8("said"), false}, {u8("Next"), true}}},
        {"Is it (really?) so", {{u8("Is"), true}, {u8("it"), false}, {u8("really"), false}, {u8("so"), true}}},
        // Every line starts a sentence; empty lines and blank runs vanish.
        {"Line one\r\n\r\nline  two\u2028three",
         {{u8("Line"), true}, {u8("one"), false}, {u8("line"), true}, {u8("two"), false}, {u8("three"), true}}},
        // Punctuation alone emits nothing but may end a sentence.
        {"ok ... fine", {{u8("ok"), true}, {u8("fine"), true}}},
        {"e.g. the I'll", {{u8("e.g"), true}, {u8("the"), true}, {u8("I'll"), false}}},
        // A combining accent belongs to its letter, so the core keeps it.
        {"Cafe\u0301! ok", {{u8("Cafe\u0301"), true}, {u8("ok"), true}}},
        {"", {}},
        {"!!! ??", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(words(u8(c.text)), c.expected) << c.text;
}

TEST(AutoLearnCandidates, OneChange)
{
    struct Case {
        const char *typed;
        const char *kept;
        QList<Candidate> expected;
    };
    const QList<Case> cases = {
        {"I'll send the file", "I'll send the fyle", {candidate("file", "fyle", u8List({"send", "the"}), {}, false)}},
        {"please call jay pee morgan today",
         "please call JPMorgan today",
         {candidate("jay pee morgan", "JPMorgan", u8List({"please", "call"}), u8List({"today"}), false)}},
        {"Iphone is great.", "iPhone is great.", {candidate("Iphone", "iPhone", {}, u8List({"is", "great"}), true)}},
        // A deletion, an addition, four words into one, two words into two.
        {"send the file now", "send the now", {}},
        {"send file", "send the file", {}},
        {"a b c d e f", "a X f", {}},
        {"a b c d", "a X Y d", {}},
        {"", "something", {}},
        {"same words", "same words", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(candidates(u8(c.typed), u8(c.kept)), c.expected) << c.typed << " | " << c.kept;
}

TEST(AutoLearnCandidates, AlignedRegions)
{
    const char *typed = "aa bb cc dd ee ff gg hh ii jj kk";
    const char *fiveFixed = "aa BX cc DX ee FX gg HX ii JX kk";
    // Eight and nine one-word corrections in nineteen words.
    const char *typed19 = "w0 w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12 w13 w14 w15 w16 w17 w18";
    const char *eight = "w0 X1 w2 X3 w4 X5 w6 X7 w8 X9 w10 X11 w12 X13 w14 X15 w16 w17 w18";
    const char *nine = "w0 X1 w2 X3 w4 X5 w6 X7 w8 X9 w10 X11 w12 X13 w14 X15 w16 X17 w18";
    const char *eightPadded = "Hi there w0 X1 w2 X3 w4 X5 w6 X7 w8 X9 w10 X11 w12 X13 w14 X15 w16 w17 w18 thanks";

    struct Case {
        const char *typed;
        const char *kept;
        int max;
        QList<Candidate> expected; // empty with count >= 0: only the count is checked
        int count;
    };
    const QList<Case> cases = {
        {typed,
         fiveFixed,
         4,
         {candidate("bb", "BX", u8List({"aa"}), u8List({"cc", "DX"}), false),
          candidate("dd", "DX", u8List({"BX", "cc"}), u8List({"ee", "FX"}), false),
          candidate("ff", "FX", u8List({"DX", "ee"}), u8List({"gg", "HX"}), false),
          candidate("hh", "HX", u8List({"FX", "gg"}), u8List({"ii", "JX"}), false)},
         4},
        {typed19, eight, 10, {}, 8},
        {typed19, nine, 10, {}, 0},
        // Words added only at the very start or end are not regions.
        {typed19, eightPadded, 10, {}, 8},
        {"the fyle is. teh end",
         "the file is. the end",
         4,
         {candidate("fyle", "file", u8List({"the"}), u8List({"is", "the"}), false),
          candidate("teh", "the", u8List({"file", "is"}), u8List({"end"}), true)},
         2},
        // Neighbouring changes fall into one region of two kept words.
        {"the fyle teh end", "the file the end", 4, {}, 0},
        // Up to three typed words may become one.
        {"a b c d e", "a X d e", 4, {candidate("b c", "X", u8List({"a"}), u8List({"d", "e"}), false)}, 1},
        // Pure insertions and deletions give nothing.
        {"send the file now", "send file now", 4, {}, 0},
        {"b c", "a b c", 4, {}, 0},
        {"b c", "b c d", 4, {}, 0},
        {"a b c d e f", "a X f", 4, {}, 0},
        {"", "x", 4, {}, 0},
    };
    for (const Case &c : cases) {
        const QList<Candidate> got = alignedCandidates(u8(c.typed), u8(c.kept), c.max);
        EXPECT_EQ(got.size(), c.count) << c.typed << " | " << c.kept;
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(got, c.expected) << c.typed << " | " << c.kept;
        }
    }
}

TEST(AutoLearnCandidates, AlignedRefusesTablesOverTheLimit)
{
    QStringList typed, kept;
    for (int i = 0; i < 633; ++i) {
        typed << QStringLiteral("w%1").arg(i);
        kept << (i == 300 ? QStringLiteral("changed") : QStringLiteral("w%1").arg(i));
    }
    // 632 x 632 fits under 400,000 pairs, 633 x 633 does not.
    EXPECT_TRUE(alignedCandidates(typed.join(u' '), kept.join(u' '), 4).isEmpty());
    typed.removeLast();
    kept.removeLast();
    const QList<Candidate> got = alignedCandidates(typed.join(u' '), kept.join(u' '), 4);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].typed, QStringLiteral("w300"));
}

TEST(AutoLearnVerdict, EveryRuleInOrder)
{
    struct Case {
        const char *typed;
        const char *kept;
        bool start;
        Verdict expected;
    };
    const QList<Case> cases = {
        {"", "fyle", false, Verdict::reject(u8("empty"))},
        {" \n ", "fyle", false, Verdict::reject(u8("empty"))},
        {"file", " file ", false, Verdict::reject(u8("identical"))},
        {"do", "don't", false, Verdict::reject(u8("too-short"))},
        {"fyle", "fi", false, Verdict::reject(u8("too-short"))},
        {"file", "file2", false, Verdict::reject(u8("digit"))},
        {"room 5", "room", false, Verdict::reject(u8("digit"))},
        // Letter case only.
        {"iphone", "Iphone", true, Verdict::reject(u8("sentence-case"))},
        {"the", "The", true, Verdict::reject(u8("sentence-case"))},
        {"their", "Their", false, Verdict::reject(u8("common"))},
        {"Iphone", "iPhone", true, Verdict::learnSpelling(u8("Iphone"), u8("iPhone"))},
        {"iphone", "Iphone", false, Verdict::learnSpelling(u8("iphone"), u8("Iphone"))},
        // The meaning check.
        {"four", "five", false, Verdict::reject(u8("number"))},
        {"first", "fist", false, Verdict::reject(u8("number"))},
        {"does", "doesn't", false, Verdict::reject(u8("negation"))},
        {"cannot", "can", false, Verdict::reject(u8("negation"))},
        {"Monday", "Tuesday", false, Verdict::reject(u8("weekday"))},
        {"March", "April", false, Verdict::reject(u8("month"))},
        {"him", "her", false, Verdict::reject(u8("pronoun"))},
        // Common words, sound, then what is learned.
        {"their", "there", false, Verdict::reject(u8("common"))},
        {"file", "table", false, Verdict::reject(u8("not-phonetic"))},
        {"jay pee morgan", "JPMorgan", false, Verdict::learnSpelling(u8("jay pee morgan"), u8("JPMorgan"))},
        {"made", "Maide", false, Verdict::learnWord(u8("Maide"))},
        {" file ", " fyle\n", false, Verdict::learnSpelling(u8("file"), u8("fyle"))},
        {"catherine", "Kathryn", false, Verdict::learnSpelling(u8("catherine"), u8("Kathryn"))},
    };
    for (const Case &c : cases) {
        Candidate cand{u8(c.typed), u8(c.kept), {}, {}, c.start};
        EXPECT_EQ(verdict(cand), c.expected) << c.typed << " -> " << c.kept;
    }
}

TEST(AutoLearnVerdict, MeaningCheckOnPhrases)
{
    struct Case {
        const char *typed;
        const char *kept;
        std::optional<QString> expected;
    };
    const QList<Case> cases = {
        {"twenty one", "twenty-one", u8("number")},
        // joined equals kept: not a number change
        {"one", "one", std::nullopt},
        {"I can't", "icant", u8("negation")},
        // both sides negative
        {"did not", "didnt", std::nullopt},
        {"wed", "Thursday", u8("weekday")},
        {"sept", "oct", u8("month")},
        {"file", "fyle", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(meaningChange(u8(c.typed), u8(c.kept)), c.expected) << c.typed << " -> " << c.kept;
}

TEST(AutoLearnSound, Keys)
{
    const QList<QPair<const char *, const char *>> cases = {
        {"knight", "253"}, {"night", "53"},  {"Night", "53"},       {"bob", "1"},  {"file", "14"},
        {"fyle", "14"},    {"apple", "v14"}, {"ghost", "23"},       {"hugh", "7"}, {"tough", "3"},
        {"", ""},          {"élan", "é45"},  {"catherine", "2365"},
    };
    for (const auto &[word, expected] : cases)
        EXPECT_EQ(key(u8(word)), u8(expected)) << word;
}

TEST(AutoLearnSound, SoundsAlike)
{
    struct Case {
        const char *a;
        const char *b;
        bool alike;
    };
    const QList<Case> cases = {
        {"file", "fyle", true},    {"made", "Maide", true},    {"Smith", "Smyth", true},
        {"cat", "kat", true},      {"robert", "rupert", true}, {"catherine", "Kathryn", true},
        {"ok", "OK!", true},       {"night", "knight", false}, {"file", "table", false},
        {"apple", "maple", false}, {"a", "a", false},          {"café", "cafe", true},
        {"über", "uber", false},   {"x-ray", "xr", true},      {"abcdefgh", "abqrstuv", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(soundsAlike(u8(c.a), u8(c.b)), c.alike) << c.a << " ~ " << c.b;
}

TEST(AutoLearnText, EditDistanceCountsWhatUsersSee)
{
    struct Case {
        const char *a;
        const char *b;
        int distance;
    };
    const QList<Case> cases = {
        {"kitten", "sitting", 3},
        {"", "abc", 3},
        {"abc", "", 3},
        {"flaw", "lawn", 2},
        {"e\u0301x", "x", 1},                                  // one accented letter, two code units
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467", "", 1}, // a family is one character
        {"na\u00EFve", "nai\u0308ve", 1},                      // composed and decomposed differ as characters
    };
    for (const Case &c : cases)
        EXPECT_EQ(editDistance(u8(c.a), u8(c.b)), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(length(u8("\U0001F468\u200D\U0001F469\u200D\U0001F467a")), 2);
    EXPECT_EQ(letters(u8("Don't-Stop 42!")), u8("dontstop42"));
}

TEST(AutoLearnText, LowerCasingIgnoresTheLocale)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    EXPECT_EQ(lowered(u8("IPHONE")), u8("iphone"));
    EXPECT_EQ(verdict(Candidate{u8("IRIS"), u8("iris"), {}, {}, false}),
              Verdict::learnSpelling(u8("IRIS"), u8("iris")));
    QLocale::setDefault(saved);
}

TEST(AutoLearnText, WholeWords)
{
    struct Case {
        const char *word;
        const char *text;
        bool contained;
    };
    const QList<Case> cases = {
        {"file", "the file is", true},
        {"file", "files", false},
        {"File", "my FILE.", true},
        {"", "anything", false},
        {"new york", "in New York today", true},
        {"york", "new-york", true},
        {"é", "café", false},
        {"cafe", "cafe\u0301", false},
        {"file", "file", true},
        {"fil", "file", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(containsWord(u8(c.word), u8(c.text)), c.contained) << c.word << " in " << c.text;
}

TEST(AutoLearnMerge, EverySkipReason)
{
    const Existing existing{{ReplacementPair{u8("teh"), u8("the")}}, u8List({"Velto"})};
    const QList<Verdict> verdicts = {
        Verdict::learnSpelling(u8(" "), u8("x")),
        Verdict::learnSpelling(u8("same"), u8("same")),
        Verdict::learnSpelling(u8("TEH"), u8("The")),
        Verdict::learnSpelling(u8("teh"), u8("tea")),
        Verdict::learnSpelling(u8("york"), u8("new york")),
        Verdict::learnSpelling(u8("the"), u8("thee")),
        Verdict::learnSpelling(u8("iphone"), u8("iPhone")),
        Verdict::reject(u8("common")),
        Verdict::learnSpelling(u8(" fyle "), u8("file")),
        Verdict::learnSpelling(u8("Fyle"), u8("FILE")),
        Verdict::learnSpelling(u8("fyle"), u8("phile")),
        Verdict::learnWord(u8("  ")),
        Verdict::learnWord(u8("velto")),
        Verdict::learnWord(u8(" Maide ")),
        Verdict::learnWord(u8("maide")),
    };
    const Merged merged = merge(verdicts, existing);
    EXPECT_EQ(merged.pairs, (QList<ReplacementPair>{{u8("iphone"), u8("iPhone")}, {u8("fyle"), u8("file")}}));
    EXPECT_EQ(merged.terms, u8List({"Maide"}));
    const QList<Skipped> expected = {
        {u8(" to x"), u8("invalid")},
        {u8("same to same"), u8("invalid")},
        {u8("TEH to The"), u8("exists")},
        {u8("teh to tea"), u8("conflict")},
        {u8("york to new york"), u8("doubling")},
        {u8("the to thee"), u8("chain")},
        {u8("Fyle to FILE"), u8("exists")},
        {u8("fyle to phile"), u8("conflict")},
        {u8("  "), u8("invalid")},
        {u8("velto"), u8("exists")},
        {u8("maide"), u8("exists")},
    };
    EXPECT_EQ(merged.skipped, expected);
    EXPECT_EQ(merge({}, existing), Merged{});
}

TEST(AutoLearnMerge, CaseOnlyPairsSkipTheFeedChecks)
{
    // "the" sits inside a known pair's target, but changing only its case
    // cannot feed that pair.
    const Existing existing{{ReplacementPair{u8("teh"), u8("the")}}, {}};
    const Merged merged = merge({Verdict::learnSpelling(u8("The"), u8("THE"))}, existing);
    EXPECT_EQ(merged.pairs, (QList<ReplacementPair>{{u8("The"), u8("THE")}}));
    EXPECT_TRUE(merged.skipped.isEmpty());
}
