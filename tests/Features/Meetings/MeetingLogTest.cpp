#include "Features/Meetings/MeetingLog.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

using namespace Velto;

TEST(MeetingLog, StampsInUtcWithMillisecondsAndNoZone)
{
    // 10:05:06.007 in UTC+2 is 08:05:06.007 in UTC, whatever zone the caller is in.
    const QDateTime moment(QDate(2026, 3, 4), QTime(10, 5, 6, 7), QTimeZone(2 * 3600));
    EXPECT_EQ(MeetingLog::stamp(moment), QStringLiteral("2026-03-04 08:05:06.007"));
    EXPECT_EQ(MeetingLog::stamp(moment).size(), 23);
}

TEST(MeetingLog, WritesStampedLinesIntoMeetingsLogUnderTheLogsFolder)
{
    QTemporaryDir root;
    const auto paths = Platform::Paths::under(root.path());
    MeetingLog log(paths);
    EXPECT_EQ(log.file(), paths.logsDir + QStringLiteral("/meetings.log"));

    log.write(QStringLiteral("watch: started"));
    log.write(QStringLiteral("recording: stopped"));
    log.flush();

    QFile file(log.file());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    ASSERT_EQ(lines.size(), 3); // two lines and the empty rest after the last feed
    const QRegularExpression shape(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (.*)$)"));
    EXPECT_EQ(shape.match(lines[0]).captured(1), QStringLiteral("watch: started"));
    EXPECT_EQ(shape.match(lines[1]).captured(1), QStringLiteral("recording: stopped"));
    EXPECT_TRUE(lines[2].isEmpty());
}
