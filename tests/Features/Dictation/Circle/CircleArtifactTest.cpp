/*
 * Checks the text side of a dictation with numbered captures, from finding the word each capture
 * belongs to up to the finished Markdown. Word positions become anchors, anchors put marks into
 * the text, and quotes are cut out of that marked text. The document builder then joins text,
 * anchors and captures. Most steps are tested alone with tables of cases; the last tests compare
 * whole documents, one of them with a file on disk.
 */
#include "Features/Dictation/Circle/CircleArtifact.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTimeZone>

using namespace Velto;
namespace A = Velto::Circle::CircleArtifact;

namespace {

// The default of -1 for `partialChars` means no live word count was taken, which differs from 0,
// where nothing had been spoken yet.
CaptureRecord capture(qint64 index, qint64 elapsedMs, qint64 partialChars = -1)
{
    CaptureRecord c;
    c.index = index;
    c.elapsedMs = elapsedMs;
    c.partialChars = partialChars;
    c.file = QUrl::fromLocalFile(QStringLiteral("/data/Captures/1700000000000-abcdef/capture-%1.png").arg(index));
    return c;
}

// Each word lasts 100 ms and has the same text, since the cases depend on the start times.
QList<WordTiming> timings(std::initializer_list<qint64> starts)
{
    QList<WordTiming> out;
    for (qint64 s : starts)
        out.append(WordTiming{QStringLiteral("w"), s, s + 100});
    return out;
}

TEST(CircleArtifact, SplitWordsAtEverySpaceAndLineBreak)
{
    // The line separator, paragraph separator and next-line characters split words as well, and
    // runs of blanks such as `\r\n` leave no empty words.
    EXPECT_EQ(A::splitWords(QStringLiteral("  one\ttwo\nthree\r\nfour\u2028five\u2029six\u0085seven  ")),
              QStringList({"one", "two", "three", "four", "five", "six", "seven"}));
    EXPECT_TRUE(A::splitWords(QStringLiteral(" \n ")).isEmpty());
}

TEST(CircleArtifact, WordIndices)
{
    struct Case {
        const char *name;
        QString text;
        QList<CaptureRecord> captures;
        QList<WordTiming> words;
        qint64 durationMs;
        QList<int> expected;
    };
    const QString nine = QStringLiteral("a b c d e f g h i");
    // Timings pick the last word started by the capture's time: 250 ms against starts of 100, 200
    // and 300 gives index 1. Without them a live character count is used: 7 characters reach the
    // end of `a b c d`, so index 3, and the leading blanks do not count. With neither, the share
    // of the duration decides: 500 of 1000 ms over nine words gives 4. Results are held within the
    // text's words, and -1 means it has none.
    const Case cases[] = {
        {"empty text", {}, {capture(1, 10), capture(2, 20)}, {}, 1000, {-1, -1}},
        {"before the first timed word", nine, {capture(1, 50)}, timings({100, 200, 300}), 1000, {0}},
        {"between timed words", nine, {capture(1, 250)}, timings({100, 200, 300}), 1000, {1}},
        {"at a word's start", nine, {capture(1, 200)}, timings({100, 200, 300}), 1000, {1}},
        {"after the last timed word", nine, {capture(1, 9000)}, timings({100, 200, 300}), 1000, {2}},
        {"timings beyond the text's words",
         QStringLiteral("a b"),
         {capture(1, 9000)},
         timings({1, 2, 3, 4}),
         1000,
         {1}},
        {"half way, no timings or live words", nine, {capture(1, 500)}, {}, 1000, {4}},
        {"past the end", nine, {capture(1, 5000)}, {}, 1000, {8}},
        {"duration under 2 counts as 1", nine, {capture(1, 0)}, {}, 1, {0}},
        {"live words: 7 characters of 'a b c d'", QStringLiteral("  a b c d e  "), {capture(1, 0, 7)}, {}, 1000, {3}},
        {"live words: none spoken yet", nine, {capture(1, 0, 0)}, {}, 1000, {0}},
        {"live words: more than the text", QStringLiteral("a b"), {capture(1, 0, 99)}, {}, 1000, {1}},
        {"live words: blank text", QStringLiteral("   "), {capture(1, 0, 3)}, {}, 1000, {-1}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(A::wordIndices(c.text, c.captures, c.words, c.durationMs), c.expected) << c.name;
}

TEST(CircleArtifact, Glyphs)
{
    // Unicode keeps the circled numbers 1 to 20 and 21 to 30 in separate ranges, so both ends of
    // each are tested. Numbers outside 1 to 30 fall back to parentheses.
    const std::pair<int, QString> cases[] = {
        {1, QStringLiteral("\u2460")},  {20, QStringLiteral("\u2473")}, {21, QStringLiteral("\u3251")},
        {30, QStringLiteral("\u325A")}, {31, QStringLiteral("(31)")},   {0, QStringLiteral("(0)")},
        {-2, QStringLiteral("(-2)")},
    };
    for (const auto &[n, mark] : cases)
        EXPECT_EQ(A::glyph(n), mark) << n;
}

TEST(CircleArtifact, Annotate)
{
    struct Case {
        const char *name;
        QString text;
        QList<A::Anchor> anchors;
        QString expected;
    };
    // An anchor's second value is a zero-based word index, and the mark goes after that word.
    // Marks at the same place are ordered by capture number, whatever order the anchors come in.
    // An index of -1, or 7 in a text of three words, puts the mark at the end.
    const Case cases[] = {
        {"no words", {}, {{2, -1, {}}, {1, -1, {}}}, QStringLiteral("\u2460 \u2461")},
        {"no words, no anchors", {}, {}, {}},
        {"mark after the third word",
         QStringLiteral("one two three four five"),
         {{1, 2, {}}},
         QStringLiteral("one two three \u2460 four five")},
        {"two at one word, in capture order",
         QStringLiteral("a b c"),
         {{2, 1, {}}, {1, 1, {}}},
         QStringLiteral("a b \u2460 \u2461 c")},
        {"out of range goes last",
         QStringLiteral("a b c"),
         {{1, -1, {}}, {2, 7, {}}},
         QStringLiteral("a b c \u2460 \u2461")},
        {"line breaks become spaces", QStringLiteral("a\n\nb  c"), {{31, 0, {}}}, QStringLiteral("a (31) b c")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(A::annotate(c.text, c.anchors), c.expected) << c.name;
}

TEST(CircleArtifact, Quotes)
{
    const QString annotated = QStringLiteral("w0 w1 w2 w3 w4 w5 \u2460 w6 w7 w8 w9 w10 w11 (31) w12");
    struct Case {
        QString text;
        int index;
        int span;
        QString expected;
    };
    // The span is the number of words kept on each side of the mark, and an ellipsis appears where
    // text was cut. With span 6 the left side reaches `w0`, so just the right side gets one.
    // Capture 2 has no mark in the text, so its quote is empty.
    const Case cases[] = {
        {annotated, 1, 5, QStringLiteral("\u2026w1 w2 w3 w4 w5 \u2460 w6 w7 w8 w9 w10\u2026")},
        {annotated, 1, 6, QStringLiteral("w0 w1 w2 w3 w4 w5 \u2460 w6 w7 w8 w9 w10 w11\u2026")},
        {annotated, 31, 1, QStringLiteral("\u2026w11 (31) w12")},
        {annotated, 2, 5, QString()},
        {QStringLiteral("\u2460"), 1, 5, QStringLiteral("\u2460")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(A::quote(c.text, c.index, c.span), c.expected) << c.index << "/" << c.span;
}

TEST(CircleArtifact, Elapsed)
{
    // Milliseconds are rounded to whole seconds before the split into minutes, so 59,500 gives
    // 1:00 and not 0:60. Minutes run on past an hour: 3,725 s is 62 × 60 + 5. Negative times count
    // as zero.
    const std::pair<qint64, const char *> cases[] = {
        {65'400, "1:05"}, {3'725'000, "62:05"}, {0, "0:00"},      {499, "0:00"},
        {500, "0:01"},    {-3000, "0:00"},      {59'500, "1:00"},
    };
    for (const auto &[ms, text] : cases)
        EXPECT_EQ(A::elapsed(ms), QString::fromLatin1(text)) << ms;
}

class Golden : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected texts hold a clock time, which must not vary with the zone of the machine.
        // tzset makes the C library read the changed variable.
        qputenv("TZ", "UTC");
        tzset();
    }
    void TearDown() override
    {
        qunsetenv("TZ");
        tzset();
    }
};

TEST_F(Golden, ContextDocument)
{
    const QString text = QStringLiteral("Please look at this chart\nand then the table below it. Thanks");
    // The captures are out of order on purpose, and anchor 7 has no capture to go with it.
    QList<CaptureRecord> captures{capture(2, 5400), capture(1, 1200), capture(31, 65'400)};
    QList<A::Anchor> anchors{{1, 4, {}}, {2, 9, {}}, {31, -1, {}}, {7, 0, {}}};
    const QString annotated = A::annotate(text, anchors);
    // Quotes need the marks in place, so the text is annotated first and the quotes are filled in
    // afterwards. Capture 2 keeps an empty quote to cover that case as well.
    for (A::Anchor &a : anchors)
        a.quote = a.index == 2 ? QString() : A::quote(annotated, a.index, 5);
    const QString doc = A::contextMarkdown(text, anchors, captures,
                                           QDateTime(QDate(2026, 3, 7), QTime(9, 5, 30), QTimeZone::utc()),
                                           QStringLiteral("Text Editor"));
    // The macro has to expand to a string literal, since it is joined to the file name at compile
    // time.
    QFile golden(QStringLiteral(VELTO_CIRCLE_TESTDATA "/context.md"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(doc, QString::fromUtf8(golden.readAll()));
}

TEST_F(Golden, NothingHeardAndNoApp)
{
    const QString doc = A::contextMarkdown(QStringLiteral(" \n"), {{1, -1, QStringLiteral("\u2460")}}, {capture(1, 0)},
                                           QDateTime(QDate(2026, 12, 24), QTime(23, 59), QTimeZone::utc()),
                                           std::nullopt);
    EXPECT_EQ(doc, QStringLiteral("# Dictation, 24 Dec 2026 23:59\n\n_Nothing heard._\n\n---\n\n## \u2460 0:00\n"
                                  "![capture 1](capture-1.png)\n> \u2460\n"));
    // An app name that is present but empty still prints its parentheses, while nullopt above
    // prints none. The day has no leading zero, the hour does.
    EXPECT_TRUE(A::contextMarkdown({}, {}, {}, QDateTime(QDate(2026, 1, 2), QTime(3, 4), QTimeZone::utc()), QString())
                    .startsWith(QStringLiteral("# Dictation, 2 Jan 2026 03:04 ()\n")));
}

} // namespace
