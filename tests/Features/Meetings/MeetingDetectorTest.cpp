/*
 * Checks the wording a MeetingCandidate uses for its record label, its title and its possessive
 * form. A helper builds a candidate from a platform and an application name, and a table of rows
 * lists the three phrases expected for it. A separate test covers an application name that
 * contains a text direction character.
 */
#include "Features/Capture/CaptureStore.h"
#include "Features/Meetings/MeetingDetector.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

using namespace Velto;

namespace {
// The id is fixed because the phrases do not use it. The application name shows up in them just
// when the platform is unknown, so the Slack row never mentions Arc.
MeetingCandidate candidate(MeetingPlatform platform, QString app = QStringLiteral("Arc"))
{
    MeetingCandidate c;
    c.id = QStringLiteral("c1");
    c.platform = platform;
    c.appName = std::move(app);
    return c;
}
} // namespace

struct PhraseCase {
    MeetingPlatform platform;
    const char *recordLabel;
    const char *detectedTitle;
    const char *possessive;
};

class MeetingPhrases : public ::testing::TestWithParam<PhraseCase> {};

TEST_P(MeetingPhrases, NameTheCallByItsServiceOrApplication)
{
    const auto c = candidate(GetParam().platform);
    EXPECT_EQ(c.recordLabel(), QString::fromUtf8(GetParam().recordLabel));
    EXPECT_EQ(c.detectedTitle(), QString::fromUtf8(GetParam().detectedTitle));
    EXPECT_EQ(c.possessive(), QString::fromUtf8(GetParam().possessive));
}

// A name that holds a direction override stays within itself.
TEST(MeetingPhrasesOfOddNames, KeepTheApplicationsNameFromTurningTheRestAround)
{
    const auto c = candidate(MeetingPlatform::unknown, QStringLiteral("\u202Eevil"));
    // U+2068 opens an isolate and U+2069 closes it, which ends the effect of the override U+202E
    // inside, so the words after the name keep their direction. The plain name Arc in the table
    // below is expected without these marks.
    EXPECT_EQ(c.recordLabel(), QStringLiteral("Record this call in \u2068\u202Eevil\u2069"));
    EXPECT_EQ(c.detectedTitle(), QStringLiteral("Call in \u2068\u202Eevil\u2069 detected"));
    EXPECT_EQ(c.possessive(), QStringLiteral("your call in \u2068\u202Eevil\u2069"));
}

// Slack calls are huddles, a known service is named before "call", and an unknown one falls back
// to "call in" and the application.
INSTANTIATE_TEST_SUITE_P(Platforms, MeetingPhrases,
                         ::testing::Values(PhraseCase{MeetingPlatform::slack, "Record this Slack huddle",
                                                      "Slack huddle detected", "your Slack huddle"},
                                           PhraseCase{MeetingPlatform::unknown, "Record this call in Arc",
                                                      "Call in Arc detected", "your call in Arc"},
                                           PhraseCase{MeetingPlatform::googleMeet, "Record this Google Meet call",
                                                      "Google Meet call detected", "your Google Meet call"},
                                           PhraseCase{MeetingPlatform::facetime, "Record this FaceTime call",
                                                      "FaceTime call detected", "your FaceTime call"}));
