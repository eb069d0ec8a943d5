/*
 * Checks the mixing of captured buffers down to one mono channel, a tap's start and stop against a
 * simulated audio backend, the texts of its errors and the reading of the stored grant. The tap
 * tests prepare a backend, start a tap on it, push samples through the backend's latest capture
 * and look at what reaches the handler. The in-use flag is static, shared by all taps in the
 * process, so a test that starts a tap must end with the flag cleared or it disturbs the tests
 * after it. The wait inside `ask` runs on a fake clock, so no test sits through it in real time.
 */
#include "Features/Capture/SystemTap.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimSystemAudio.h"
#include "Platform/UserDefaults.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <atomic>

#include <unistd.h>

using namespace Velto;
using namespace Velto::Testing;
using Platform::SystemAudioBuffer;
using Platform::SystemAudioLayout;

namespace {
// The byte count comes from the samples, not from `channels`, so a buffer can be made that holds
// less than one frame. QByteArray copies the bytes here, which lets them outlive the by-value
// vector.
SystemAudioBuffer floats(quint32 channels, std::vector<float> v)
{
    return {channels, QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size() * 4))};
}
SystemAudioLayout layout(bool isFloat, int bits, int channels, bool nonInterleaved = false)
{
    return SystemAudioLayout{true, isFloat, nonInterleaved, bits, channels, 48000};
}
} // namespace

TEST(MixToMono, AveragesEveryChannelOfEveryBuffer)
{
    // Full scale for 16 bits is 32768, so 16384 must come out as exactly 0.5.
    const qint16 half = 16384;
    const SystemAudioBuffer int16{1, QByteArray(reinterpret_cast<const char *>(&half), 2)};
    struct Case {
        const char *name;
        std::vector<SystemAudioBuffer> buffers;
        SystemAudioLayout layout;
        std::optional<std::vector<float>> expected;
    };
    SystemAudioLayout notPcm = layout(true, 32, 2);
    notPcm.linearPcm = false;
    // Stereo frames average to (0.5 - 0.5) / 2 = 0 and (1 + 0) / 2 = 0.5; two mono buffers average
    // across buffers, (0.2 + 0.6) / 2 = 0.4. The lone 0.9 is half a stereo frame, so it adds
    // neither to the sum nor to the divisor and 0.3 remains. In the declared-channels row the
    // buffer claims one channel and the layout two: the layout wins, giving one frame instead of
    // two. Where nothing can be mixed the result is nullopt, not an empty vector.
    const Case cases[] = {
        {"interleaved stereo",
         {floats(2, {0.5f, -0.5f, 1.0f, 0.0f})},
         layout(true, 32, 2),
         std::vector<float>{0.0f, 0.5f}},
        {"two mono buffers",
         {floats(1, {0.2f, 0.4f}), floats(1, {0.6f, 0.8f})},
         layout(true, 32, 2, true),
         std::vector<float>{0.4f, 0.6f}},
        {"16-bit", {int16}, layout(false, 16, 1), std::vector<float>{0.5f}},
        {"a buffer shorter than a frame is left out of the mean",
         {floats(2, {0.9f}), floats(2, {0.2f, 0.4f})},
         layout(true, 32, 2),
         std::vector<float>{0.3f}},
        {"interleaved takes the declared channels",
         {floats(1, {0.2f, 0.4f})},
         layout(true, 32, 2),
         std::vector<float>{0.3f}},
        {"24-bit gives nothing", {floats(2, {0.5f, 0.5f})}, layout(false, 24, 2), std::nullopt},
        {"not linear PCM gives nothing", {floats(2, {0.5f, 0.5f})}, notPcm, std::nullopt},
        {"nothing usable", {floats(2, {0.5f})}, layout(true, 32, 2), std::nullopt},
    };
    for (const Case &c : cases) {
        const auto got = mixToMono(c.buffers, c.layout);
        // Both must agree on having a value before either is dereferenced, and on length before
        // the loop indexes them. A failed ASSERT leaves the whole test, so later rows do not run.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        if (!got)
            continue;
        ASSERT_EQ(got->size(), c.expected->size()) << c.name;
        for (size_t i = 0; i < got->size(); ++i)
            EXPECT_FLOAT_EQ((*got)[i], (*c.expected)[i]) << c.name;
    }
}

TEST(SystemTapError, TextsShowTheStatusAsASignedNumber)
{
    using K = SystemTapError::Kind;
    EXPECT_EQ(SystemTapError(K::tapCreationFailed, -5).text(),
              QStringLiteral("The system audio tap could not be made (-5)."));
    EXPECT_EQ(SystemTapError(K::aggregateCreationFailed, 6).text(),
              QStringLiteral("The system audio device could not be made (6)."));
    EXPECT_EQ(SystemTapError(K::formatUnavailable, 0).text(),
              QStringLiteral("The system audio format could not be read (0)."));
    // As a 32-bit int the pattern 0xFFFFFFFE is -2, and the text must print that, not 4294967294.
    EXPECT_EQ(SystemTapError(K::ioProcFailed, int(0xFFFFFFFE)).text(),
              QStringLiteral("System audio could not start (-2)."));
}

TEST(SystemTap, StartsOnceHandsOnMonoAndStopsForGood)
{
    Platform::Sim::SimSystemAudioBackend backend;
    // Set before the start, because both `sampleRate()` and the rate given to the handler are
    // expected to follow the backend's layout.
    backend.layout.sampleRate = 44100;
    std::vector<std::pair<std::vector<float>, double>> got;
    SystemTap tap(backend);
    tap.start([&](std::vector<float> s, double rate) { got.emplace_back(std::move(s), rate); });
    // The ignored start must neither replace the first handler nor open a second capture, which is
    // why `made()` stays at 1.
    tap.start([](std::vector<float>, double) { FAIL() << "the second start does nothing"; });
    EXPECT_EQ(backend.made(), 1);
    EXPECT_TRUE(SystemTap::inUse());
    EXPECT_EQ(tap.sampleRate(), 44100);
    // Four interleaved samples are two stereo frames: (0.5 + 0.1) / 2 = 0.3 and (0.2 + 0.2) / 2 =
    // 0.2.
    backend.latest()->deliverFloats({0.5f, 0.1f, 0.2f, 0.2f});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].second, 44100);
    ASSERT_EQ(got[0].first.size(), 2u);
    EXPECT_FLOAT_EQ(got[0].first[0], 0.3f);
    tap.stop();
    EXPECT_FALSE(SystemTap::inUse());
    // Samples that still arrive after the stop must not reach the handler, so the count stays at
    // 1.
    backend.latest()->deliverFloats({0.5f, 0.5f});
    EXPECT_EQ(got.size(), 1u);
}

TEST(SystemTap, FailuresCarryTheServersNumberAndLeaveNothingInUse)
{
    using Stage = Platform::SystemAudioFailure::Stage;
    using K = SystemTapError::Kind;
    const std::pair<Stage, K> rows[] = {{Stage::capture, K::tapCreationFailed},
                                        {Stage::device, K::aggregateCreationFailed},
                                        {Stage::format, K::formatUnavailable},
                                        {Stage::start, K::ioProcFailed}};
    for (const auto &[stage, kind] : rows) {
        Platform::Sim::SimSystemAudioBackend backend;
        backend.failure = Platform::SystemAudioFailure(stage, 6, "refused");
        SystemTap tap(backend);
        try {
            tap.start([](std::vector<float>, double) {});
            // Reached only if `start` returned without throwing. The failure is not fatal, so the
            // remaining stages are still tried.
            ADD_FAILURE() << "started";
        } catch (const SystemTapError &e) {
            EXPECT_EQ(e.kind, kind);
            EXPECT_EQ(e.status, 6);
        }
        EXPECT_FALSE(SystemTap::inUse());
    }

    // Stopping a tap that never ran leaves the flag as it was.
    Platform::Sim::SimSystemAudioBackend backend;
    SystemTap running(backend);
    running.start([](std::vector<float>, double) {});
    SystemTap idle(backend);
    idle.stop();
    EXPECT_TRUE(SystemTap::inUse());
    // Clears the shared flag for the tests that follow.
    running.stop();
}

TEST(SystemTap, AskOpensATapForASecondAndAHalfUnlessOneIsInUse)
{
    Platform::Sim::SimSystemAudioBackend backend;
    Platform::Sim::FakeClock clock;
    {
        SystemTap recording(backend);
        recording.start([](std::vector<float>, double) {});
        runTask(SystemTap::ask(backend, clock));
        EXPECT_EQ(backend.made(), 1) << "returns at once while a tap runs";

        // The flag is one for all: stopping either of two taps clears it.
        SystemTap second(backend);
        // This is the backend's second capture; the one `ask` opens below makes the third.
        second.start([](std::vector<float>, double) {});
        second.stop();
        EXPECT_FALSE(SystemTap::inUse());
    }

    bool done = false;
    // The lambda outlives its coroutine, which reads its captures.
    auto body = [&]() -> QCoro::Task<> {
        co_await SystemTap::ask(backend, clock);
        done = true;
    };
    auto asking = body();
    // Time may move only once the coroutine is asleep on the clock, since the 1,500 ms are counted
    // from that point.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleeps() == 1; }));
    EXPECT_EQ(backend.made(), 3);
    EXPECT_TRUE(backend.latest()->running());
    // At 1,499 ms the tap must still be open; the single millisecond after it completes the wait
    // and closes the tap.
    clock.advance(std::chrono::milliseconds(1499));
    EXPECT_FALSE(done);
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(backend.latest()->running());
    EXPECT_FALSE(SystemTap::inUse());
}

TEST(SystemTap, OthersPlayingMeansAnotherProcessWithRunningOutput)
{
    const qint32 self = qint32(getpid());
    Platform::Sim::SimMeetingSensors sensors;
    struct Row {
        std::vector<Platform::SensedProcess> processes;
        bool expected;
    };
    // Two conditions have to hold together: the process is not this one, and its last flag,
    // running output, is set. Zoom in the third row has only the other flag, so it does not count.
    const Row rows[] = {
        {{}, false},
        {{{self, QStringLiteral("velto"), false, true}}, false},
        {{{self, QStringLiteral("velto"), false, true}, {4242, QStringLiteral("zoom"), true, false}}, false},
        {{{4242, QStringLiteral("firefox"), false, true}}, true},
    };
    for (const Row &r : rows) {
        sensors.set(r.processes);
        EXPECT_EQ(SystemTap::othersPlaying(sensors), r.expected);
    }
}

TEST(SystemAudioGrant, ReadsTheFourWordsAndNothingElse)
{
    Platform::UserDefaults defaults;
    EXPECT_EQ(currentSystemAudioGrant(defaults), SystemAudioGrant::unasked);
    for (auto g : {SystemAudioGrant::asked, SystemAudioGrant::allowed, SystemAudioGrant::denied}) {
        defaults.set(QStringLiteral("systemAudioGrant"), Platform::DefaultsValue(rawValue(g)));
        EXPECT_EQ(currentSystemAudioGrant(defaults), g);
    }
    // The match is exact, so a capital letter makes the word unknown. Unknown words, values that
    // are not strings and a missing key all read as `unasked`.
    defaults.set(QStringLiteral("systemAudioGrant"), Platform::DefaultsValue(QStringLiteral("Allowed")));
    EXPECT_EQ(currentSystemAudioGrant(defaults), SystemAudioGrant::unasked);
    defaults.set(QStringLiteral("systemAudioGrant"), true);
    EXPECT_EQ(currentSystemAudioGrant(defaults), SystemAudioGrant::unasked);
}
