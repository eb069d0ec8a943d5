#include "Features/Dictation/Page/DictationSamples.h"
#include "Features/Dictation/Records/DictationStore.h"

#include <gtest/gtest.h>

#include <QtCore/QTimeZone>

using namespace Velto;

TEST(DictationSamples, SixInsertedSessionsSpreadOverTheDaysBeforeNow)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(15, 0), QTimeZone::utc());
    const auto sessions = DictationSamples::sessions(now);
    ASSERT_EQ(sessions.size(), 6);

    struct Row {
        const char *app;
        QDateTime start;
    };
    const Row rows[] = {
        {"Slack", now.addSecs(-6 * 60)},
        {"Mail", now.addSecs(-48 * 60)},
        {"Xcode", now.addSecs(-185 * 60)},
        {"Notes", QDateTime(QDate(2026, 3, 9), QTime(0, 0), QTimeZone::utc()).addSecs(980 * 60)},
        {"Chrome", QDateTime(QDate(2026, 3, 9), QTime(0, 0), QTimeZone::utc()).addSecs(665 * 60)},
        {"Messages", QDateTime(QDate(2026, 3, 6), QTime(0, 0), QTimeZone::utc()).addSecs(580 * 60)},
    };
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(sessions[i].id, QStringLiteral("sample-%1").arg(i + 1));
        EXPECT_EQ(sessions[i].app, QString::fromUtf8(rows[i].app));
        EXPECT_EQ(sessions[i].startedAt, rows[i].start.toMSecsSinceEpoch());
        EXPECT_EQ(sessions[i].kind, QStringLiteral("inserted"));
        EXPECT_EQ(sessions[i].words, DictationSamples::wordCount(sessions[i].text));
    }
    EXPECT_EQ(sessions[0].words, 7);
    EXPECT_EQ(sessions[2].words, 23);

    DictationStore withSamples(sessions);
    EXPECT_EQ(withSamples.sessions(), sessions);
    DictationStore plain;
    EXPECT_TRUE(plain.sessions().isEmpty());
}

TEST(DictationSamples, WordsAreRunsOfNonSpace)
{
    EXPECT_EQ(DictationSamples::wordCount(QStringLiteral("  a\tb\n\nc  ")), 3);
    EXPECT_EQ(DictationSamples::wordCount(QString()), 0);
    EXPECT_EQ(DictationSamples::wordCount(QStringLiteral("a\u00A0b")), 2);
}
