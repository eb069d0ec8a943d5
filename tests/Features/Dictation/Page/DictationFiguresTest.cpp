// The dictation page's figures and side cards, as pure functions.

#include "Design/Theme.h"
#include "Features/Dictation/Page/DictationFigures.h"
#include "PageTestTime.h"

#include <gtest/gtest.h>

#include <QtCore/QTimeZone>

using namespace Velto;
using namespace Velto::DictationFigures;

using Velto::Testing::now;
using Velto::Testing::us;

namespace {

// Thursday 5 March 2026, 15:00 UTC.
constexpr qint64 secondMs = 1000;

// Every session gets the same id and kind, so only start, app and words can tell two of them
// apart. Sums such as 2 + 3 = 5 words for "Kate" must therefore come from grouping by app name,
// not by id.
DictationSession at(qint64 startedAt, const QString &app, qint64 words)
{
    return DictationSession{QStringLiteral("id"), startedAt, QStringLiteral("inserted"), app, words, {}};
}

// Only the saved minutes and the median are filled in among the totals. A word count expected from
// such a week, like "650 words" for days of 640 and 10, has to be added up from the days.
DictationStats weekOf(const QList<DictationStats::Day> &days, double saved = 0, qint64 wpm = 0)
{
    DictationStats s;
    s.range = QStringLiteral("7d");
    s.days = days;
    s.totals.savedMinutes = saved;
    s.totals.medianWpm = wpm;
    return s;
}

struct AppsCase {
    const char *name;
    QList<DictationSession> sessions;
    QList<AppWords> expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the same
// namespace as AppsCase. A failing case then prints its name instead of a dump of the struct's
// bytes.
void PrintTo(const AppsCase &c, std::ostream *os)
{
    *os << c.name;
}

class TopApps : public ::testing::TestWithParam<AppsCase> {};

TEST_P(TopApps, SumTheLastThirtyDaysByName)
{
    EXPECT_EQ(topApps(GetParam().sessions, now), GetParam().expected);
}

const qint64 nowMs = now.toMSecsSinceEpoch();
// The oldest start that still counts: the window includes its own first millisecond, and a start
// one second earlier is dropped.
const qint64 windowStart = nowMs - appWindowMs;

// Lists compare element by element, so each expectation fixes the order as well as the sums. "
// \tKate  " with 2 words and "Kate" with 3 become one entry of 5, while "Kate\n" stays its own
// entry. In the tie case six apps arrive from f down to a with one word each; sorting by name puts
// a to e in the five places and leaves f out.
INSTANTIATE_TEST_SUITE_P(
    Cases, TopApps,
    ::testing::Values(
        AppsCase{"exactly thirty days old counts, one second more does not",
                 {at(windowStart, "Kate", 5), at(windowStart - secondMs, "Slack", 50)},
                 {{"Kate", 5}}},
        AppsCase{"later starts count too and empty dictations do not",
                 {at(nowMs + 60 * secondMs, "Kate", 2), at(nowMs, "Slack", 0)},
                 {{"Kate", 2}}},
        AppsCase{"spaces and tabs around a name are dropped, line breaks kept",
                 {at(nowMs, " \tKate  ", 2), at(nowMs, "Kate", 3), at(nowMs, "Kate\n", 1)},
                 {{"Kate", 5}, {"Kate\n", 1}}},
        AppsCase{"blank and missing names are one unknown app",
                 {at(nowMs, "   ", 2), at(nowMs, "", 3)},
                 {{"Unknown app", 5}}},
        AppsCase{"case tells names apart", {at(nowMs, "kate", 2), at(nowMs, "Kate", 3)}, {{"Kate", 3}, {"kate", 2}}},
        AppsCase{"equal sums in plain name order, at most five",
                 {at(nowMs, "f", 1), at(nowMs, "e", 1), at(nowMs, "d", 1), at(nowMs, "c", 1), at(nowMs, "b", 1),
                  at(nowMs, "a", 1)},
                 {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}, {"e", 1}}},
        AppsCase{"most words first", {at(nowMs, "a", 1), at(nowMs, "z", 9)}, {{"z", 9}, {"a", 1}}}));

TEST(DictationFiguresTest, WeekdayReadsThreeNumbersOrNothing)
{
    struct Case {
        const char *key;
        QLocale::FormatType style;
        const char *expected;
    };
    // A key needs three numeric parts that form a real date. Missing zeros and a doubled dash do
    // no harm, but two parts, letters, or 30 February give an empty string rather than a guess.
    const Case cases[] = {
        {"2026-03-05", QLocale::LongFormat, "Thursday"},
        {"2026-3-5", QLocale::LongFormat, "Thursday"},
        {"2026--03-05", QLocale::LongFormat, "Thursday"},
        {"2026-03-01", QLocale::NarrowFormat, "S"},
        {"2026-03", QLocale::LongFormat, ""},
        {"abc-de-fg", QLocale::LongFormat, ""},
        {"2026-02-30", QLocale::LongFormat, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(weekday(QString::fromLatin1(c.key), c.style, us), QString::fromLatin1(c.expected)) << c.key;
    EXPECT_EQ(weekday(QStringLiteral("2026-03-05"), QLocale::LongFormat, QLocale(QLocale::German)), "Donnerstag");
    // The C locale is tried by itself because the narrow name must be a letter there too, the same
    // "T" that an English Thursday gives.
    EXPECT_EQ(weekday(QStringLiteral("2026-03-05"), QLocale::NarrowFormat, QLocale::c()), "T") << "not a digit";
}

TEST(DictationFiguresTest, TheFiguresAndTheirDimming)
{
    // The day is keyed from the same `now` that figures() receives, which is what makes its 12345
    // words count as today's.
    const auto today = DictationStats::isoDay(now);
    struct Case {
        const char *name;
        std::optional<DictationStats> stats;
        qint64 streak;
        bool first;
        QList<Figure> expected;
    };
    // Missing stats still give figures, with zeros. On a first run the streak is left out even
    // though 3 is passed in, and the remaining two are dimmed. Minutes round to the nearest whole,
    // so 2.5 gives "3 min" and 2.49 gives "2 min". The pace figure appears only with a median
    // above zero and is not grouped: "1234" beside "12,345".
    const QList<Case> cases = {
        {"no numbers yet",
         std::nullopt,
         0,
         false,
         {{"0", "words today", false}, {"0 min", "not typed this week", false}, {"0", "days in a row", false}}},
        {"first run dims two and hides two",
         std::nullopt,
         3,
         true,
         {{"0", "words today", true}, {"0 min", "not typed this week", true}}},
        {"grouping on words today only, halves round up, one day",
         weekOf({{today, 3, 12345}}, 2.5, 1234),
         1,
         false,
         {{"12,345", "words today", false},
          {"3 min", "not typed this week", false},
          {"1", "day in a row", false},
          {"1234", "words a minute", false}}},
        {"just under a half rounds down, two days",
         weekOf({}, 2.49, 0),
         2,
         false,
         {{"0", "words today", false}, {"2 min", "not typed this week", false}, {"2", "days in a row", false}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(figures(c.stats, c.streak, c.first, now, us), c.expected) << c.name;
}

TEST(DictationFiguresTest, WeekBarsScaleToThePeakAndMarkToday)
{
    // Three colors carry the meaning of a bar: the full accent for today with words, the accent at
    // 0.55 for an earlier day with words, and a faint white for a day without any.
    const QColor primary = Design::Theme::primary(), faded = Design::Theme::alpha(primary, 0.55),
                 empty = QColor::fromRgbF(1, 1, 1, 0.06f);
    // Counts back from today. Bars run from oldest to newest, so day(back) lands at index 6 -
    // back: day(0) is the last bar and day(6) the first.
    auto day = [](int back) { return DictationStats::isoDay(now.addDays(-back)); };
    struct Case {
        const char *name;
        QList<DictationStats::Day> days;
        QString detail;
        QList<double> heights;
        QList<QColor> colors;
    };
    // Heights are a share of the peak, which gets 64 points. With a peak of 640, a day of 10 words
    // would get 10 / 640 * 64 = 1 point and is raised to 6, so that it still stands out from the 3
    // points of an empty day.
    const QList<Case> cases = {
        {"no words", {}, "", {3, 3, 3, 3, 3, 3, 3}, {empty, empty, empty, empty, empty, empty, empty}},
        {"a peak of one word draws full height",
         {{day(3), 1, 1}},
         "1 words",
         {3, 3, 3, 64, 3, 3, 3},
         {empty, empty, empty, faded, empty, empty, empty}},
        {"a small day keeps 6 points under a big peak; today in the accent",
         {{day(0), 1, 640}, {day(6), 1, 10}},
         "650 words",
         {6, 3, 3, 3, 3, 3, 64},
         {faded, empty, empty, empty, empty, empty, primary}},
        {"grouped total, today without words is the empty bar",
         {{day(1), 4, 1500}},
         "1,500 words",
         {3, 3, 3, 3, 3, 64, 3},
         {empty, empty, empty, empty, empty, faded, empty}},
    };
    for (const Case &c : cases) {
        const WeekCard card = week(weekOf(c.days), now, us);
        EXPECT_EQ(card.detail, c.detail) << c.name;
        // An assertion that stops the test, because the loop below indexes seven bars and must not
        // run past a shorter list.
        ASSERT_EQ(card.bars.size(), 7) << c.name;
        for (int i = 0; i < 7; ++i) {
            EXPECT_DOUBLE_EQ(card.bars[i].height, c.heights[i]) << c.name << " bar " << i;
            EXPECT_EQ(card.bars[i].color, c.colors[i]) << c.name << " bar " << i;
            EXPECT_EQ(card.bars[i].today, i == 6);
        }
    }
    // The seven days end on Thursday 5 March, so the first bar is Friday 27 February. Days the
    // stats don't mention still get a bar and a tip with 0 words.
    const WeekCard card = week(weekOf({{day(0), 2, 1234}}), now, us);
    EXPECT_EQ(card.bars.last().tip, "Thursday: 1,234 words");
    EXPECT_EQ(card.bars.last().letter, "T");
    EXPECT_EQ(card.bars.first().tip, "Friday: 0 words");
    // No stats at all means no bars, unlike a loaded week without words, which has seven empty
    // ones.
    EXPECT_TRUE(week(std::nullopt, now, us).bars.isEmpty());
}

TEST(DictationFiguresTest, AppRowsScaleToTheFirstApp)
{
    // The first app is the measure for the rest: 300 / 1200 = 0.25. The rows therefore rely on a
    // list with the most words first, the order topApps() returns.
    EXPECT_EQ(appRows({{"Kate", 1200}, {"Slack", 300}}, us),
              (QList<AppRow>{{"Kate", "1,200 words", 1.0}, {"Slack", "300 words", 0.25}}));
    EXPECT_EQ(appRows({{"Kate", 1}}, us), (QList<AppRow>{{"Kate", "1 words", 1.0}}));
    EXPECT_TRUE(appRows({}, us).isEmpty());
}

TEST(DictationFiguresTest, WordsCardShowsTenChipsAndTheRest)
{
    // Texts are numbered from w0 in list order, so the first chip also shows which end of the
    // dictionary the chips are taken from.
    auto terms = [](int n) {
        QList<DictionaryTerm> out;
        for (int i = 0; i < n; ++i)
            out.append({QString::number(i), QStringLiteral("w%1").arg(i), std::nullopt, std::nullopt});
        return out;
    };
    struct Case {
        int terms;
        const char *detail;
        qsizetype chips;
        const char *more;
        const char *button;
    };
    // At most ten chips are shown and `more` counts the remainder: 1234 - 10 = 1224. At exactly
    // ten nothing is left over and `more` is empty, not "+0". An empty dictionary also has an
    // empty detail instead of "0", and its button offers to add words.
    const Case cases[] = {{0, "", 0, "", "Add words"},
                          {10, "10", 10, "", "Edit in Settings"},
                          {11, "11", 10, "+1", "Edit in Settings"},
                          {1234, "1234", 10, "+1224", "Edit in Settings"}};
    for (const Case &c : cases) {
        const WordsCard card = words(terms(c.terms));
        EXPECT_EQ(card.detail, c.detail) << c.terms;
        EXPECT_EQ(card.chips.size(), c.chips) << c.terms;
        EXPECT_EQ(card.more, c.more) << c.terms;
        EXPECT_EQ(card.button, c.button) << c.terms;
    }
    EXPECT_EQ(words(terms(11)).chips.first(), "w0");
}

} // namespace
