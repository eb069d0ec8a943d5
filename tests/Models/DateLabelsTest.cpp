/*
 * Checks the labels made from a moment and a Context of locale, time zone and current time: an
 * age, a calendar day, a clock, and a day joined with a clock. The cases use one fixed Friday as
 * now, so no result depends on when or where the tests run. Ages go from minutes and hours over to
 * day labels, which is why the far-past test can compare the two functions directly.
 */
#include "Models/DateLabels.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Velto;
using namespace Velto::DateLabels;

namespace {
// The locale and zone have defaults, so a test names only what it changes. The zone is an IANA id;
// one that the system's zone data lacks would give an invalid QTimeZone.
Context at(const QDateTime &now, const char *locale = "en_US", const char *zone = "UTC")
{
    return Context{QLocale(QString::fromLatin1(locale)), QTimeZone(zone), now};
}
const QDateTime kNow(QDate(2024, 3, 15), QTime(15, 5, 0), Qt::UTC); // a Friday
} // namespace

struct AgoCase {
    qint64 secondsAgo;
    QString expected;
    // gtest finds this by argument lookup and prints a failing case as "86400s" instead of dumping
    // its bytes.
    friend void PrintTo(const AgoCase &c, std::ostream *os) { *os << c.secondsAgo << "s"; }
};

class AgoLabel : public ::testing::TestWithParam<AgoCase> {};

TEST_P(AgoLabel, FollowsTheThresholds)
{
    const auto &c = GetParam();
    // A negative secondsAgo lands in the future: -5 gives a moment five seconds after now, which
    // still reads "just now".
    EXPECT_EQ(agoLabel(kNow.addSecs(-c.secondsAgo), at(kNow)), c.expected);
}

// Pairs of cases sit on both sides of a threshold: 59 and 60, 3599 and 3600, 86399 and 86400.
// Units are cut, not rounded: 3599 / 60 is 59 minutes. Twenty days back from 15 March crosses the
// leap day and gives 24 February.
INSTANTIATE_TEST_SUITE_P(
    Cases, AgoLabel,
    ::testing::Values(AgoCase{-5, QStringLiteral("just now")}, AgoCase{0, QStringLiteral("just now")},
                      AgoCase{59, QStringLiteral("just now")}, AgoCase{60, QStringLiteral("1 min ago")},
                      AgoCase{3599, QStringLiteral("59 min ago")}, AgoCase{3600, QStringLiteral("1 h ago")},
                      AgoCase{86399, QStringLiteral("23 h ago")}, AgoCase{86400, QStringLiteral("Yesterday")},
                      AgoCase{3 * 86400, QStringLiteral("Tuesday")}, AgoCase{20 * 86400, QStringLiteral("Feb 24")}));

// The age of a date at the far end of the range does not fit in qint64; it
// must read as old, not wrap around to "just now".
TEST(DateLabels, AgeOfADateNearTheMinimumIsTheDayLabel)
{
    // Now is about 1.7e12 ms after the epoch, so now minus this moment exceeds the largest qint64
    // by nearly that much.
    const QDateTime ancient = QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::min() + 1000, Qt::UTC);
    ASSERT_TRUE(ancient.isValid());
    EXPECT_EQ(agoLabel(ancient, at(kNow)), dayLabel(ancient, at(kNow)));
    EXPECT_NE(agoLabel(ancient, at(kNow)), QStringLiteral("just now"));
}

TEST(DateLabels, DayLabelUsesTheTimeZoneAndTheLocaleOrder)
{
    // 23:30 UTC on the 14th is already the 15th in Berlin.
    const QDateTime late(QDate(2024, 3, 14), QTime(23, 30), Qt::UTC);
    // Berlin is one hour ahead in March, so 23:30 becomes 00:30 on the 15th, the same local day as
    // now.
    EXPECT_EQ(dayLabel(late, at(kNow, "en_US", "Europe/Berlin")), QStringLiteral("Today"));
    EXPECT_EQ(dayLabel(late, at(kNow, "en_US", "UTC")), QStringLiteral("Yesterday"));
    const QDateTime old(QDate(2024, 2, 3), QTime(9, 0), Qt::UTC);
    EXPECT_EQ(dayLabel(old, at(kNow, "en_US")), QStringLiteral("Feb 3"));
    EXPECT_EQ(dayLabel(old, at(kNow, "en_GB")), QStringLiteral("3 Feb"));
    EXPECT_EQ(dayLabel(old, at(kNow, "de_DE")), QStringLiteral("3. Feb."));
}

TEST(DateLabels, ClockIsTwoDigitHoursInTheLocaleCycleWithoutDayPeriod)
{
    EXPECT_EQ(clockLabel(kNow, at(kNow, "en_GB")), QStringLiteral("15:05"));
    EXPECT_EQ(clockLabel(kNow, at(kNow, "en_US")), QStringLiteral("03:05"));
    // Kolkata is 5:30 ahead: 15:05 becomes 20:35, which is 08:35 on the twelve-hour clock.
    EXPECT_EQ(clockLabel(kNow, at(kNow, "en_US", "Asia/Kolkata")), QStringLiteral("08:35"));
}

TEST(DateLabels, StampJoinsDayMonthAndClock)
{
    const QDateTime when(QDate(2024, 7, 4), QTime(9, 7), Qt::UTC);
    EXPECT_EQ(stampLabel(when, at(kNow, "en_GB")), QStringLiteral("4 Jul, 09:07"));
    EXPECT_EQ(stampLabel(when, at(kNow, "en_US")), QStringLiteral("Jul 4, 09:07"));
}

struct DayCase {
    qint64 secondsFromNow;
    const char *locale;
    const char *expected;
    friend void PrintTo(const DayCase &c, std::ostream *os) { *os << c.secondsFromNow << "s " << c.locale; }
};

class DayLabel : public ::testing::TestWithParam<DayCase> {};

// Weekday names end by elapsed time, not by date. 5 days 23 hours back is 9 March at 16:05 and
// reads "Saturday"; a full 6 days back is 9 March at 15:05 and reads "Mar 9". Days ahead keep the
// weekday, even 40 days out.
TEST_P(DayLabel, FollowsCalendarDaysInTheLocale)
{
    const auto &c = GetParam();
    EXPECT_EQ(dayLabel(kNow.addSecs(c.secondsFromNow), at(kNow, c.locale)), QString::fromUtf8(c.expected));
}

// kNow is Friday 15 March 2024, 15:05 UTC.
INSTANTIATE_TEST_SUITE_P(Cases, DayLabel,
                         ::testing::Values(DayCase{-60, "en_US", "Today"}, DayCase{-15 * 3600, "en_US", "Today"},
                                           DayCase{-16 * 3600, "en_US", "Yesterday"},
                                           DayCase{-(5 * 86400 + 23 * 3600), "en_US", "Saturday"},
                                           DayCase{-(5 * 86400 + 23 * 3600), "de_DE", "Samstag"},
                                           DayCase{-6 * 86400, "en_US", "Mar 9"}, DayCase{-7 * 86400, "en_US", "Mar 8"},
                                           DayCase{-7 * 86400, "fr_FR", "8 mars"}, DayCase{86400, "en_US", "Saturday"},
                                           DayCase{40 * 86400, "en_US", "Wednesday"}));
