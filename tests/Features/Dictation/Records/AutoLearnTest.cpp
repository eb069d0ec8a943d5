// Lessons from edits: words, candidates, verdicts, sound keys and the merge,
// each as a table of cases.

#include "Features/Dictation/Records/AutoLearn.h"

#include <gtest/gtest.h>

#include <QtCore/QLocale>

using namespace Velto;
using namespace Velto::AutoLearn;

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

QStringList list(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *i : items)
        out << s(i);
    return out;
}

Candidate candidate(const char *typed, const char *kept, QStringList before, QStringList after, bool start)
{
    return Candidate{s(typed), s(kept), std::move(before), std::move(after), start};
}

} // namespace

TEST(AutoLearnWords, CoresAndSentenceStarts)
{
    struct Case {
        const char *text;
        QList<Word> expected;
    };
    const QList<Case> cases = {
        {"Hello world. this is", {{s("Hello"), true}, {s("world"), false}, {s("this"), true}, {s("is"), false}}},
        {"\"Quote,\" she said! -- Next",
         {{s("Quote"), true}, {s("she"), false}, {s("said"), false}, {s("Next"), true}}},
        {"Is it (really?) so", {{s("Is"), true}, {s("it"), false}, {s("really"), false}, {s("so"), true}}},
        // Every line starts a sentence; empty lines and blank runs vanish.
        {"Line one\r\n\r\nline  two\u2028three", {{s("Line"), true}, {s("one"), false}, {s("line"), true},
                                                  {s("two"), false}, {s("three"), true}}},
        // Punctuation alone emits nothing but may end a sentence.
        {"ok ... fine", {{s("ok"), true}, {s("fine"), true}}},
        {"e.g. the I'll", {{s("e.g"), true}, {s("the"), true}, {s("I'll"), false}}},
        // A combining accent belongs to its letter, so the core keeps it.
        {"Cafe\u0301! ok", {{s("Cafe\u0301"), true}, {s("ok"), true}}},
        {"", {}},
        {"!!! ??", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(words(s(c.text)), c.expected) << c.text;
}

TEST(AutoLearnCandidates, OneChange)
{
    struct Case {
        const char *typed;
        const char *kept;
        QList<Candidate> expected;
    };
    const QList<Case> cases = {
        {"I'll send the file", "I'll send the fyle", {candidate("file", "fyle", list({"send", "the"}), {}, false)}},
        {"please call jay pee morgan today", "please call JPMorgan today",
         {candidate("jay pee morgan", "JPMorgan", list({"please", "call"}), list({"today"}), false)}},
        {"Iphone is great.", "iPhone is great.", {candidate("Iphone", "iPhone", {}, list({"is", "great"}), true)}},
        // A deletion, an addition, four words into one, two words into two.
        {"send the file now", "send the now", {}},
        {"send file", "send the file", {}},
        {"a b c d e f", "a X f", {}},
        {"a b c d", "a X Y d", {}},
        {"", "something", {}},
        {"same words", "same words", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(candidates(s(c.typed), s(c.kept)), c.expected) << c.typed << " | " << c.kept;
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
        {typed, fiveFixed, 4,
         {candidate("bb", "BX", list({"aa"}), list({"cc", "DX"}), false),
          candidate("dd", "DX", list({"BX", "cc"}), list({"ee", "FX"}), false),
          candidate("ff", "FX", list({"DX", "ee"}), list({"gg", "HX"}), false),
          candidate("hh", "HX", list({"FX", "gg"}), list({"ii", "JX"}), false)},
         4},
        {typed19, eight, 10, {}, 8},
        {typed19, nine, 10, {}, 0},
        // Words added only at the very start or end are not regions.
        {typed19, eightPadded, 10, {}, 8},
        {"the fyle is. teh end", "the file is. the end", 4,
         {candidate("fyle", "file", list({"the"}), list({"is", "the"}), false),
          candidate("teh", "the", list({"file", "is"}), list({"end"}), true)},
         2},
        // Neighbouring changes fall into one region of two kept words.
        {"the fyle teh end", "the file the end", 4, {}, 0},
        // Up to three typed words may become one.
        {"a b c d e", "a X d e", 4, {candidate("b c", "X", list({"a"}), list({"d", "e"}), false)}, 1},
        // Pure insertions and deletions give nothing.
        {"send the file now", "send file now", 4, {}, 0},
        {"b c", "a b c", 4, {}, 0},
        {"b c", "b c d", 4, {}, 0},
        {"a b c d e f", "a X f", 4, {}, 0},
        {"", "x", 4, {}, 0},
    };
    for (const Case &c : cases) {
        const QList<Candidate> got = alignedCandidates(s(c.typed), s(c.kept), c.max);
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
        {"", "fyle", false, Verdict::reject(s("empty"))},
        {" \n ", "fyle", false, Verdict::reject(s("empty"))},
        {"file", " file ", false, Verdict::reject(s("identical"))},
        {"do", "don't", false, Verdict::reject(s("too-short"))},
        {"fyle", "fi", false, Verdict::reject(s("too-short"))},
        {"file", "file2", false, Verdict::reject(s("digit"))},
        {"room 5", "room", false, Verdict::reject(s("digit"))},
        // Letter case only.
        {"iphone", "Iphone", true, Verdict::reject(s("sentence-case"))},
        {"the", "The", true, Verdict::reject(s("sentence-case"))},
        {"their", "Their", false, Verdict::reject(s("common"))},
        {"Iphone", "iPhone", true, Verdict::learnSpelling(s("Iphone"), s("iPhone"))},
        {"iphone", "Iphone", false, Verdict::learnSpelling(s("iphone"), s("Iphone"))},
        // The meaning check.
        {"four", "five", false, Verdict::reject(s("number"))},
        {"first", "fist", false, Verdict::reject(s("number"))},
        {"does", "doesn't", false, Verdict::reject(s("negation"))},
        {"cannot", "can", false, Verdict::reject(s("negation"))},
        {"Monday", "Tuesday", false, Verdict::reject(s("weekday"))},
        {"March", "April", false, Verdict::reject(s("month"))},
        {"him", "her", false, Verdict::reject(s("pronoun"))},
        // Common words, sound, then what is learned.
        {"their", "there", false, Verdict::reject(s("common"))},
        {"file", "table", false, Verdict::reject(s("not-phonetic"))},
        {"jay pee morgan", "JPMorgan", false, Verdict::learnSpelling(s("jay pee morgan"), s("JPMorgan"))},
        {"made", "Maide", false, Verdict::learnWord(s("Maide"))},
        {" file ", " fyle\n", false, Verdict::learnSpelling(s("file"), s("fyle"))},
        {"catherine", "Kathryn", false, Verdict::learnSpelling(s("catherine"), s("Kathryn"))},
    };
    for (const Case &c : cases) {
        Candidate cand{s(c.typed), s(c.kept), {}, {}, c.start};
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
        {"twenty one", "twenty-one", s("number")},
        {"one", "one", std::nullopt}, // joined equals kept: not a number change
        {"I can't", "icant", s("negation")},
        {"did not", "didnt", std::nullopt}, // both sides negative
        {"wed", "Thursday", s("weekday")},
        {"sept", "oct", s("month")},
        {"file", "fyle", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(meaningChange(s(c.typed), s(c.kept)), c.expected) << c.typed << " -> " << c.kept;
}

TEST(AutoLearnSound, Keys)
{
    const QList<QPair<const char *, const char *>> cases = {
        {"knight", "253"}, {"night", "53"}, {"Night", "53"}, {"bob", "1"},   {"file", "14"},
        {"fyle", "14"},    {"apple", "v14"}, {"ghost", "23"}, {"hugh", "7"}, {"tough", "3"},
        {"", ""},          {"élan", "é45"},  {"catherine", "2365"},
    };
    for (const auto &[word, expected] : cases)
        EXPECT_EQ(key(s(word)), s(expected)) << word;
}

TEST(AutoLearnSound, SoundsAlike)
{
    struct Case {
        const char *a;
        const char *b;
        bool alike;
    };
    const QList<Case> cases = {
        {"file", "fyle", true},      {"made", "Maide", true},    {"Smith", "Smyth", true},
        {"cat", "kat", true},        {"robert", "rupert", true}, {"catherine", "Kathryn", true},
        {"ok", "OK!", true},         {"night", "knight", false}, {"file", "table", false},
        {"apple", "maple", false},   {"a", "a", false},          {"café", "cafe", true},
        {"über", "uber", false},     {"x-ray", "xr", true},      {"abcdefgh", "abqrstuv", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(soundsAlike(s(c.a), s(c.b)), c.alike) << c.a << " ~ " << c.b;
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
        {"e\u0301x", "x", 1},                    // one accented letter, two code units
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467", "", 1}, // a family is one character
        {"na\u00EFve", "nai\u0308ve", 1},         // composed and decomposed differ as characters
    };
    for (const Case &c : cases)
        EXPECT_EQ(editDistance(s(c.a), s(c.b)), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(length(s("\U0001F468\u200D\U0001F469\u200D\U0001F467a")), 2);
    EXPECT_EQ(letters(s("Don't-Stop 42!")), s("dontstop42"));
}

TEST(AutoLearnText, LowerCasingIgnoresTheLocale)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    EXPECT_EQ(lowered(s("IPHONE")), s("iphone"));
    EXPECT_EQ(verdict(Candidate{s("IRIS"), s("iris"), {}, {}, false}), Verdict::learnSpelling(s("IRIS"), s("iris")));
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
        {"file", "the file is", true},   {"file", "files", false},        {"File", "my FILE.", true},
        {"", "anything", false},         {"new york", "in New York today", true},
        {"york", "new-york", true},      {"é", "café", false},           {"cafe", "cafe\u0301", false},
        {"file", "file", true},          {"fil", "file", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(containsWord(s(c.word), s(c.text)), c.contained) << c.word << " in " << c.text;
}

TEST(AutoLearnMerge, EverySkipReason)
{
    const Existing existing{{ReplacementPair{s("teh"), s("the")}}, list({"Velto"})};
    const QList<Verdict> verdicts = {
        Verdict::learnSpelling(s(" "), s("x")),
        Verdict::learnSpelling(s("same"), s("same")),
        Verdict::learnSpelling(s("TEH"), s("The")),
        Verdict::learnSpelling(s("teh"), s("tea")),
        Verdict::learnSpelling(s("york"), s("new york")),
        Verdict::learnSpelling(s("the"), s("thee")),
        Verdict::learnSpelling(s("iphone"), s("iPhone")),
        Verdict::reject(s("common")),
        Verdict::learnSpelling(s(" fyle "), s("file")),
        Verdict::learnSpelling(s("Fyle"), s("FILE")),
        Verdict::learnSpelling(s("fyle"), s("phile")),
        Verdict::learnWord(s("  ")),
        Verdict::learnWord(s("velto")),
        Verdict::learnWord(s(" Maide ")),
        Verdict::learnWord(s("maide")),
    };
    const Merged merged = merge(verdicts, existing);
    EXPECT_EQ(merged.pairs, (QList<ReplacementPair>{{s("iphone"), s("iPhone")}, {s("fyle"), s("file")}}));
    EXPECT_EQ(merged.terms, list({"Maide"}));
    const QList<Skipped> expected = {
        {s(" to x"), s("invalid")},          {s("same to same"), s("invalid")},
        {s("TEH to The"), s("exists")},      {s("teh to tea"), s("conflict")},
        {s("york to new york"), s("doubling")}, {s("the to thee"), s("chain")},
        {s("Fyle to FILE"), s("exists")},    {s("fyle to phile"), s("conflict")},
        {s("  "), s("invalid")},             {s("velto"), s("exists")},
        {s("maide"), s("exists")},
    };
    EXPECT_EQ(merged.skipped, expected);
    EXPECT_EQ(merge({}, existing), Merged{});
}

TEST(AutoLearnMerge, CaseOnlyPairsSkipTheFeedChecks)
{
    // "the" sits inside a known pair's target, but changing only its case
    // cannot feed that pair.
    const Existing existing{{ReplacementPair{s("teh"), s("the")}}, {}};
    const Merged merged = merge({Verdict::learnSpelling(s("The"), s("THE"))}, existing);
    EXPECT_EQ(merged.pairs, (QList<ReplacementPair>{{s("The"), s("THE")}}));
    EXPECT_TRUE(merged.skipped.isEmpty());
}
