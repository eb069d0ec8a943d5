/*
 * Checks how a length in milliseconds becomes clock text, and where the recordings folder lies
 * under a given root.
 */
#include "Features/Capture/RecordingFiles.h"

#include <gtest/gtest.h>

using namespace Velto;

struct ClockCase {
    qint64 ms;
    const char *text;
};

class RecordingClock : public ::testing::TestWithParam<ClockCase> {};

TEST_P(RecordingClock, WritesMinutesBelowAnHourAndHoursFromThenOn)
{
    EXPECT_EQ(RecordingFiles::clock(GetParam().ms), QString::fromUtf8(GetParam().text));
}

// 999 giving 00:00 and 3'599'999 giving 59:59 show that a part of a second is dropped, not rounded
// up. Hours carry no leading zero, and a negative length reads as zero.
INSTANTIATE_TEST_SUITE_P(Durations, RecordingClock,
                         ::testing::Values(ClockCase{0, "00:00"}, ClockCase{999, "00:00"}, ClockCase{192'000, "03:12"},
                                           ClockCase{3'599'999, "59:59"}, ClockCase{3'600'000, "1:00:00"},
                                           ClockCase{3'661'000, "1:01:01"}, ClockCase{36'000'000 + 5'000, "10:00:05"},
                                           ClockCase{-5'000, "00:00"}));

TEST(RecordingFiles, RootIsTheRecordingsFolderUnderTheDataFolder)
{
    const RecordingFiles files(Platform::Paths::under(QStringLiteral("/tmp/velto-root")));
    EXPECT_EQ(files.root(), Platform::Paths::under(QStringLiteral("/tmp/velto-root")).dataDir + "/Recordings");
}
