/*
 * Checks the sample dictations that stand in as history rows: their texts and metadata, their
 * start times and the word count they rest on. sessions() is given an instant and a zone, so the
 * tests can pin the moment they ask from and state exact results. The first test holds each row's
 * word total against wordCount(), and the last one fixes what wordCount() takes as a word. Rows
 * are compared by position, so reordering the samples fails here too.
 */
#include "Features/Dictation/Page/DictationSamples.h"
#include "Features/Dictation/Records/DictationStore.h"

#include <gtest/gtest.h>

#include <QtCore/QTimeZone>

using namespace Velto;

namespace {

TEST(DictationSamples, SixTypedDictationsInTableOrder)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(15, 0), QTimeZone::utc());
    const auto sessions = DictationSamples::sessions(now, QTimeZone::utc());
    struct Row {
        const char *app;
        qint64 words;
        qsizetype length; ///< 0: not checked
    };
    const Row rows[] = {{"Slack", 7, 0},     {"Mail", 38, 181}, {"Xcode", 23, 0},
                        {"Notes", 120, 600}, {"Chrome", 20, 0}, {"Messages", 20, 0}};
    ASSERT_EQ(sessions.size(), 6);
    for (int i = 0; i < 6; ++i) {
        const DictationSession &s = sessions.at(i);
        EXPECT_EQ(s.id, QStringLiteral("sample-%1").arg(i + 1));
        EXPECT_EQ(s.app, QString::fromUtf8(rows[i].app));
        EXPECT_EQ(s.kind, "inserted");
        EXPECT_EQ(s.words, rows[i].words) << rows[i].app;
        // Pins the total twice, to the table and to a fresh count of the text, so a reworded
        // sample cannot keep an outdated number.
        EXPECT_EQ(s.words, DictationSamples::wordCount(s.text));
        EXPECT_TRUE(s.appKnown && s.textKept);
        if (rows[i].length) {
            EXPECT_EQ(s.text.size(), rows[i].length) << rows[i].app;
        }
    }
    EXPECT_EQ(sessions.at(0).text, "On my way, give me five minutes.");

    DictationStore withSamples(sessions);
    EXPECT_EQ(withSamples.sessions(), sessions) << "samples are what the page lists";
}

TEST(DictationSamples, StartTimesFollowTheDayOfNowInTheZone)
{
    // Local start times (days back, hh:mm) for a `now` given in local time.
    struct Case {
        const char *zone;
        QDateTime localNow;
        QList<std::pair<int, QTime>> starts;
    };
    const QDate day(2026, 3, 10);
    // With now at 15:00 the first three rows lie 6, 48 and 185 minutes back. The other three have
    // fixed clock times, one and four days earlier.
    const QList<std::pair<int, QTime>> afternoon = {{0, QTime(14, 54)}, {0, QTime(14, 12)}, {0, QTime(11, 55)},
                                                    {1, QTime(16, 20)}, {1, QTime(11, 5)},  {4, QTime(9, 40)}};
    // Just after midnight, today's older rows stay at the start of today.
    const QList<std::pair<int, QTime>> pastMidnight = {{0, QTime(0, 24)},  {0, QTime(0, 0)},  {0, QTime(0, 0)},
                                                       {1, QTime(16, 20)}, {1, QTime(11, 5)}, {4, QTime(9, 40)}};
    // At 00:30, going 48 minutes back would reach 23:42 of the day before, so rows two and three
    // are held at 00:00, while 6 minutes back still gives 00:24. In Tokyo that moment is 15:30 UTC
    // on 9 March, so a day taken from the UTC date would be one too early.
    const Case cases[] = {
        {"UTC", QDateTime(day, QTime(15, 0), QTimeZone::utc()), afternoon},
        {"Asia/Tokyo", QDateTime(day, QTime(15, 0), QTimeZone("Asia/Tokyo")), afternoon},
        {"UTC", QDateTime(day, QTime(0, 30), QTimeZone::utc()), pastMidnight},
        {"Asia/Tokyo", QDateTime(day, QTime(0, 30), QTimeZone("Asia/Tokyo")), pastMidnight},
    };
    for (const Case &c : cases) {
        const QTimeZone zone(c.zone);
        ASSERT_TRUE(zone.isValid()) << c.zone;
        // The same instant seen from UTC: only the zone decides the days.
        const auto sessions = DictationSamples::sessions(c.localNow.toUTC(), zone);
        for (int i = 0; i < 6; ++i) {
            const QDateTime start = QDateTime::fromMSecsSinceEpoch(sessions.at(i).startedAt, zone);
            EXPECT_EQ(start.date(), day.addDays(-c.starts.at(i).first)) << c.zone << " row " << i + 1;
            EXPECT_EQ(start.time(), c.starts.at(i).second) << c.zone << " row " << i + 1;
        }
    }
}

TEST(DictationSamples, WordsAreRunsOfNonSpace)
{
    EXPECT_EQ(DictationSamples::wordCount(QStringLiteral("  a\tb\n\nc  ")), 3);
    EXPECT_EQ(DictationSamples::wordCount(QString()), 0);
    EXPECT_EQ(DictationSamples::wordCount(QStringLiteral("a\u00A0b")), 2);
}

} // namespace
