// The year of daily squares: its weeks, its fit to a width, its shades and
// texts.

#include "Design/Theme.h"
#include "Features/Dictation/Page/YearGrid.h"
#include "Models/Dictation/DictationAccountRecords.h"
#include "PageTestTime.h"

#include <gtest/gtest.h>

#include <QtCore/QTimeZone>

using namespace Velto;
using namespace Velto::YearGrid;

using Velto::Testing::us;

namespace {

TEST(YearGridTest, WeeksRunFromASundayToTodayInFiftyThreeColumns)
{
    struct Case {
        QDate today;
        qsizetype lastColumn; // days in the last column
    };
    const Case cases[] = {
        {QDate(2026, 3, 5), 5},  // a Thursday
        {QDate(2026, 3, 7), 7},  // a Saturday: the last column is full
        {QDate(2026, 3, 8), 1},  // a Sunday starts a column
        {QDate(2024, 2, 29), 5}, // a leap day
    };
    for (const Case &c : cases) {
        const QList<QList<Day>> w = weeks(c.today, {});
        ASSERT_EQ(w.size(), 53) << c.today.toString().toStdString();
        EXPECT_EQ(weekdayNumber(w.first().first().date), 1) << "starts on a Sunday";
        // Fifty-two full columns precede the last one, so the first Sunday is 364 days back when
        // today is a Sunday and 370 when it is a Saturday. For Thursday 5 March 2026 it is 2 March
        // 2025, 368 days back.
        EXPECT_LE(w.first().first().date, c.today.addDays(-364));
        EXPECT_GT(w.first().first().date, c.today.addDays(-371));
        EXPECT_EQ(w.last().size(), c.lastColumn);
        EXPECT_EQ(w.last().last().date, c.today);
        EXPECT_TRUE(w.last().last().today);
        int todays = 0;
        // Carried over from column to column, so a day skipped or repeated between a Saturday and
        // the next Sunday is caught as well as one inside a week.
        QDate previous;
        for (qsizetype i = 0; i < w.size(); ++i) {
            if (i + 1 < w.size()) {
                EXPECT_EQ(w[i].size(), 7);
            }
            for (const Day &d : w[i]) {
                todays += d.today;
                if (previous.isValid()) {
                    EXPECT_EQ(previous.addDays(1), d.date);
                }
                previous = d.date;
            }
        }
        EXPECT_EQ(todays, 1);
    }
}

TEST(YearGridTest, SundayIsWeekdayOneWhateverTheLocale)
{
    // QDate::dayOfWeek() runs from Monday as 1 to Sunday as 7, so its value cannot be used here as
    // it is.
    EXPECT_EQ(weekdayNumber(QDate(2026, 3, 8)), 1);  // Sunday
    EXPECT_EQ(weekdayNumber(QDate(2026, 3, 9)), 2);  // Monday
    EXPECT_EQ(weekdayNumber(QDate(2026, 3, 14)), 7); // Saturday
}

// Each square reads the service's day of its own name, so today's square
// agrees with "words today" (keyed from the current instant) east and west
// of UTC alike.
TEST(YearGridTest, ASquareReadsTheDayOfItsOwnDateInEveryZone)
{
    // 10:00 UTC is 12:00 at two hours east and 02:00 at eight hours west, so both zones are on 5
    // March and expect the same keys.
    const QDateTime instant(QDate(2026, 3, 5), QTime(10, 0), QTimeZone::utc());
    for (const int offset : {2 * 3600, -8 * 3600}) {
        const QTimeZone zone(offset);
        const QDateTime now = instant.toTimeZone(zone);
        DictationStats stats;
        // The last number of each entry is the day's words. The two differ, so a square that reads
        // its neighbour's day fails.
        stats.days = {{QStringLiteral("2026-03-04"), 1, 40}, {QStringLiteral("2026-03-05"), 1, 700}};
        const QList<QList<Day>> w = weeks(now.date(), stats.wordsByDay());
        const Day today = w.last().last();
        EXPECT_EQ(today.key, "2026-03-05") << offset;
        EXPECT_EQ(today.words, stats.wordsToday(now)) << offset;
        // If today were a Sunday, its column would hold one day and yesterday would end the column
        // before. Here the Thursday column has five days, so its last but one is taken.
        const Day yesterday = w.last().size() > 1 ? w.last().at(w.last().size() - 2) : w.at(w.size() - 2).last();
        EXPECT_EQ(yesterday.key, "2026-03-04") << offset;
        EXPECT_EQ(yesterday.words, 40) << offset;
    }
}

TEST(YearGridTest, FitsColumnsToTheWidth)
{
    struct Case {
        double width;
        qsizetype weeks;
        Fit expected;
    };
    // The last two numbers of a Fit add up to a column's pitch. 23 of the width is set aside and
    // the rest is shared among the weeks, rounded down to a half and kept from 9 to 13: 712 gives
    // 689 / 53 = 13, and 500 gives 477 / 53 = 9. At 400 the share would be about 7.1, so the pitch
    // stays 9 and only 377 / 9 = 41 whole columns fit.
    const Case cases[] = {
        {0, 53, {0, 7, 2}},
        {712, 53, {53, 10, 3}},
        {2000, 53, {53, 10, 3}},
        {500, 53, {53, 7, 2}},
        {400, 53, {41, 7, 2}},
        {23 + 53 * 10.5, 53, {53, 8, 2.5}},
        {23 + 53 * 12.5, 53, {53, 9.5, 3}},
        {23 + 53 * 10.4, 53, {53, 8, 2}}, // 10.4 rounds down to 10
        {23 + 53 * 12, 53, {53, 9, 3}},
        {100, 0, {0, 10, 3}}, // no weeks: the pitch as for one, no column
    };
    for (const Case &c : cases)
        EXPECT_EQ(fit(c.width, c.weeks), c.expected) << c.width;
}

TEST(YearGridTest, ShadesAtTheirThresholds)
{
    const QColor p = Design::Theme::primary();
    struct Case {
        qint64 words;
        bool dim;
        QColor expected;
    };
    // Each step is tested on both sides of its limit: 1, 200, 500 and 1000 words start a new
    // shade, and a negative count looks like an empty day. Dimming overrides the count, so 0 and
    // 1000 words then look the same.
    const Case cases[] = {
        {-5, false, QColor::fromRgbF(1, 1, 1, 0.06f)},
        {0, false, QColor::fromRgbF(1, 1, 1, 0.06f)},
        {1, false, Design::Theme::alpha(p, 0.28)},
        {199, false, Design::Theme::alpha(p, 0.28)},
        {200, false, Design::Theme::alpha(p, 0.50)},
        {499, false, Design::Theme::alpha(p, 0.50)},
        {500, false, Design::Theme::alpha(p, 0.74)},
        {999, false, Design::Theme::alpha(p, 0.74)},
        {1000, false, p},
        {1000, true, QColor::fromRgbF(1, 1, 1, 0.045f)},
        {0, true, QColor::fromRgbF(1, 1, 1, 0.045f)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fill(c.words, c.dim), c.expected) << c.words << (c.dim ? " dim" : "");
}

TEST(YearGridTest, TipNamesTheDayAndItsWords)
{
    const QDate day(2026, 3, 4);
    struct Case {
        qint64 words;
        QLocale locale;
        const char *expected;
    };
    // The locale shapes the date and the digit grouping, while the word "words" stays English and
    // has no singular.
    const Case cases[] = {
        {0, us, "Wed, Mar 4: nothing"},
        {1, us, "Wed, Mar 4: 1 words"},
        {12345, us, "Wed, Mar 4: 12,345 words"},
        {2, QLocale(QLocale::German, QLocale::Germany), "Mi., 4. März: 2 words"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tip({dayKey(day), day, c.words, false}, c.locale), QString::fromUtf8(c.expected));
}

TEST(YearGridTest, FootCountsTheWholeYear)
{
    using Runs = QList<YearGrid::Run>;
    // The flag alone selects the hint: it wins even though the map holds a day with words.
    EXPECT_EQ(foot({{"2026-01-01", 5}}, 0, true, us),
              (Runs{{"A square a day. It fills in with your first word.", false}}));
    // A day with 0 words is in the map but is not counted, and a median of 0 leaves out the median
    // sentence.
    EXPECT_EQ(foot({{"2026-01-01", 1}, {"2026-01-02", 0}}, 0, false, us),
              (Runs{{"1 day", true}, {" with a dictation this year, ", false}, {"1 words", true}, {".", false}}));
    // The totals cover the whole map, 1200 + 300 = 1,500. The median joins the closing run, whose
    // flag is false, unlike those of the two counts.
    EXPECT_EQ(foot({{"2026-01-01", 1200}, {"2026-01-02", 300}}, 142, false, us),
              (Runs{{"2 days", true},
                    {" with a dictation this year, ", false},
                    {"1,500 words", true},
                    {". Median 142 words a minute.", false}}));
}

TEST(YearGridTest, MonthLabelsWhereAMonthBegins)
{
    const QList<QList<Day>> w = weeks(QDate(2026, 3, 5), {});
    // The column holding 1 March 2026 (a Sunday), and the one before it.
    qsizetype march = -1;
    for (qsizetype i = 0; i < w.size(); ++i)
        if (w[i].first().date == QDate(2026, 3, 1))
            march = i;
    // Rules out both "not found" (-1) and column 0, so march - 1 below is a valid index.
    ASSERT_GT(march, 0);
    EXPECT_EQ(monthLabel(march, w[march], us), "Mar");
    EXPECT_EQ(monthLabel(march - 1, w[march - 1], us), "");
    EXPECT_EQ(monthLabel(0, w[march], us), "") << "the first shown column has no label";
    // Apart from column 0 the index does not matter to the label: the same week gets its month
    // name at 3 as well, here in the locale's language.
    EXPECT_EQ(monthLabel(3, w[march], QLocale(QLocale::French)), QString::fromUtf8("mars"));
}

} // namespace
