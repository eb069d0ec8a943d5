/*
 * Drives a DictationMic through its life with a scripted permission, device reader, capture engine
 * and sleep watch, and a clock the tests move by hand. Warming starts the engine, pushed samples
 * flow through its tap, and listeners from open() or subscribe() receive them in chunks of 3200
 * bytes, which is 1600 samples or 100 ms at 16 kHz. close() or closeTail() ends a session while
 * the engine stays warm, idle() starts the window after which it cools, and cool() stops it at
 * once. The pushed samples count upwards, so a lost, repeated or stale stretch shows up as a wrong
 * number.
 */
#include "MicTestSupport.h"

#include "Core/Async/Tasks.h"
#include "Support/RunTask.h"

using namespace std::chrono_literals;
using namespace Velto;
using namespace Velto::Testing;
using Platform::InputDevice;
using Platform::InputTransport;

namespace {
// The two devices differ in what the microphone acts on: this one is wired and well above 16 kHz,
// the headset is wireless and below it.
const InputDevice builtIn{QStringLiteral("alsa_input.pci-0000_00_1f.3.analog-stereo"),
                          QStringLiteral("Built-in Microphone"), 48000, InputTransport::builtIn};
const InputDevice headset{QStringLiteral("bluez_input.00_11_22"), QStringLiteral("Headset"), 8000,
                          InputTransport::bluetooth};

// Chunk borders vanish here, so listeners can be compared by their samples alone.
QByteArray joined(const QList<QByteArray> &chunks)
{
    QByteArray all;
    for (const auto &c : chunks)
        all += c;
    return all;
}

// Whether `bytes` are counting samples starting at `first`.
bool countsFrom(const QByteArray &bytes, int first)
{
    // The count wraps at 15 bits to stay a positive qint16: sample 32767 is followed by 0. No
    // bytes at all also pass, so callers that need data check the size as well.
    const auto *s = reinterpret_cast<const qint16 *>(bytes.constData());
    for (qsizetype i = 0; i < bytes.size() / 2; ++i)
        if (s[i] != qint16((first + i) & 0x7fff))
            return false;
    return true;
}
} // namespace

using DictationMicTest = MicFixture;

TEST_F(DictationMicTest, ColdWarmStartsTheEngineAndLogsTheInput)
{
    reader.device = builtIn;
    EXPECT_EQ(runTask(mic->warm(120)), 0);
    EXPECT_TRUE(mic->isWarm());
    ASSERT_NE(engine(), nullptr);
    EXPECT_TRUE(engine()->isRunning());
    EXPECT_EQ(engine()->tapFrames(), 1024);
    EXPECT_EQ(mic->device(), builtIn);
    EXPECT_EQ(logLines(), QStringList{QStringLiteral(
                              "mic warm 0 ms input=Built-in Microphone (builtIn, 48000 Hz) engine=16000 Hz")});

    // Warm again: at once, no permission asked, no device read, same engine.
    permission.current = Platform::MicPermission::Status::notDetermined;
    // With the status now notDetermined a cold start would have to ask, so no request shows that a
    // warm microphone answers before it gets to the permission.
    EXPECT_EQ(runTask(mic->warm(0)), 0);
    EXPECT_EQ(permission.requests, 0);
    EXPECT_EQ(reader.reads, 1);
    EXPECT_EQ(capture.enginesMade(), 1);
}

TEST_F(DictationMicTest, UnknownDeviceIsLoggedAsUnknown)
{
    // The reader has no device set here. That must not stop the engine from starting; only the log
    // line differs.
    runTask(mic->warm(0));
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("mic warm 0 ms input=unknown engine=16000 Hz")});
}

TEST_F(DictationMicTest, PermissionDecidesWhetherTheEngineStarts)
{
    permission.current = Platform::MicPermission::Status::denied;
    try {
        runTask(mic->warm(0));
        FAIL() << "warm should fail";
    } catch (const MicError &e) {
        EXPECT_EQ(e.kind(), MicError::Kind::notAllowed);
        EXPECT_EQ(e.description(),
                  QStringLiteral("Velto needs the microphone. Allow it in Settings, Privacy, Microphone."));
    }
    // A denial has to end the attempt before an engine is made, not after.
    EXPECT_EQ(capture.enginesMade(), 0);
    EXPECT_FALSE(mic->isWarm());

    // The earlier failure leaves nothing behind: the same microphone asks once, gets a yes and
    // warms.
    permission.current = Platform::MicPermission::Status::notDetermined;
    permission.answer = true;
    runTask(mic->warm(0));
    EXPECT_EQ(permission.requests, 1);
    EXPECT_TRUE(mic->isWarm());
}

// `input` is the hardware's format and `output` the node's, as the log line of the last case
// shows. A null logLine means that nothing may be logged.
struct BadEngineCase {
    const char *name;
    Platform::AudioFormat output;
    Platform::AudioFormat input;
    const char *logLine;
};

void PrintTo(const BadEngineCase &c, std::ostream *os)
{
    *os << c.name;
}

class DictationMicBadInput : public MicFixture, public ::testing::WithParamInterface<BadEngineCase> {};

TEST_P(DictationMicBadInput, FailsWithNoInputAndStaysCold)
{
    capture.script.output = GetParam().output;
    capture.script.input = GetParam().input;
    try {
        runTask(mic->warm(0));
        FAIL() << "warm should fail";
    } catch (const MicError &e) {
        EXPECT_EQ(e.kind(), MicError::Kind::noInput);
        EXPECT_EQ(e.description(), QStringLiteral("No microphone is available."));
    }
    EXPECT_FALSE(mic->isWarm());
    // The engine exists by now, since its formats had to be read, but it must not have been
    // started.
    EXPECT_FALSE(engine()->isRunning());
    EXPECT_EQ(logLines(), GetParam().logLine ? QStringList{QString::fromUtf8(GetParam().logLine)} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DictationMicBadInput,
    ::testing::Values(
        BadEngineCase{"NoRate", {0, 1, Platform::SampleType::Float32}, {0, 1, Platform::SampleType::Float32}, nullptr},
        BadEngineCase{"NoChannels",
                      {48000, 0, Platform::SampleType::Float32},
                      {48000, 0, Platform::SampleType::Float32},
                      nullptr},
        BadEngineCase{"RatesDisagree",
                      {16000, 1, Platform::SampleType::Int16},
                      {48000, 2, Platform::SampleType::Float32},
                      "mic formats disagree: hardware 48000 Hz, node 16000 Hz; not starting"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DictationMicTest, EngineStartFailurePassesThroughAndRemovesTheTap)
{
    capture.script.startError = QStringLiteral("device busy");
    // The engine's own error reaches the caller as it is, not turned into a MicError. The tap must
    // not outlive the failed start.
    EXPECT_THROW(runTask(mic->warm(0)), Platform::CaptureError);
    EXPECT_FALSE(engine()->hasTap());
    EXPECT_FALSE(mic->isWarm());
    EXPECT_TRUE(logLines().isEmpty());
}

// What was captured before open() and how many whole chunks of it the first listener gets: 4000
// samples hold two chunks of 1600, and the 800 left over wait for live sound.
struct PreRollCase {
    int capturedSamples;
    int primedChunks;
    bool logged;
};

void PrintTo(const PreRollCase &c, std::ostream *os)
{
    *os << c.capturedSamples / 16 << " ms captured";
}

class DictationMicPreRoll : public MicFixture, public ::testing::WithParamInterface<PreRollCase> {};

TEST_P(DictationMicPreRoll, FirstListenerGetsUpToHalfASecondFromBefore)
{
    runTask(mic->warm(0));
    push(GetParam().capturedSamples);
    auto first = runTask(mic->open());
    const auto primed = takeAll(first);
    EXPECT_EQ(primed.size(), GetParam().primedChunks);
    for (const auto &c : primed)
        EXPECT_EQ(c.size(), 3200);
    // Half a second is 8000 samples, so of 16000 captured the listener starts at sample 8000; with
    // 4000 or fewer it starts at 0.
    const int firstSample = std::max(GetParam().capturedSamples - 8000, 0);
    EXPECT_TRUE(countsFrom(joined(primed), firstSample));
    const QStringList lines = logLines();
    EXPECT_EQ(lines.contains(QStringLiteral("mic pre-roll %1 ms to the first listener").arg(primed.size() * 100)),
              GetParam().logged);

    // What was left over opens the first live chunk.
    push(1600);
    const auto live = takeAll(first);
    ASSERT_FALSE(live.isEmpty());
    // With 4000 captured, two chunks end at sample 3200, so the live chunk opens there with the
    // 800 samples left over. With 800 captured nothing was primed and it opens at 0.
    EXPECT_TRUE(countsFrom(live.front(), firstSample + int(primed.size()) * 1600));
}

INSTANTIATE_TEST_SUITE_P(Captured, DictationMicPreRoll,
                         ::testing::Values(PreRollCase{16000, 5, true}, // 1,000 ms
                                           PreRollCase{4000, 2, true},  // 250 ms: 50 ms go live
                                           PreRollCase{800, 0, false}), // 50 ms
                         [](const auto &info) {
                             // gtest takes only letters, digits and underscores in these names, so
                             // 4000 samples become Captured250ms.
                             return "Captured" + std::to_string(info.param.capturedSamples / 16) + "ms";
                         });

TEST_F(DictationMicTest, LaterListenerGetsReplayThenLiveWithoutGapOrRepeat)
{
    runTask(mic->warm(0));
    push(4000);
    auto first = runTask(mic->open());
    push(5000);
    // Joins when 9000 samples have already been pushed, so part of what it gets is replay and part
    // is live.
    auto second = mic->subscribe();
    push(7000);
    runTask(mic->closeTail(0));

    const QByteArray a = joined(takeAll(first));
    const QByteArray b = joined(takeAll(second));
    EXPECT_TRUE(first.isFinished());
    EXPECT_TRUE(second.isFinished());
    // 4000 + 5000 + 7000 samples are 32000 bytes, exactly ten chunks, so the tail adds no padding
    // that would spoil the count.
    EXPECT_EQ(a.size(), 32000);
    EXPECT_TRUE(countsFrom(a, 0));
    EXPECT_EQ(b, a);
    EXPECT_FALSE(mic->isOpen());
}

TEST_F(DictationMicTest, TailFlushesWhatIsLeftPaddedWithZeros)
{
    runTask(mic->warm(0));
    auto first = runTask(mic->open());
    push(400); // 800 bytes
    runTask(mic->closeTail(0));
    const auto tail = takeAll(first);
    ASSERT_EQ(tail.size(), 1);
    EXPECT_TRUE(countsFrom(tail[0].left(800), 0));
    // A chunk is 3200 bytes and 800 were left, so 2400 zero bytes fill it up and listeners still
    // get a chunk of the usual size.
    EXPECT_EQ(tail[0].mid(800), QByteArray(2400, '\0'));
    EXPECT_TRUE(first.isFinished());
    EXPECT_TRUE(logLines().contains(QStringLiteral("mic tail 1 frame(s) after a 0 ms hold")));
}

TEST_F(DictationMicTest, TailWithNothingLeftDeliversNothing)
{
    runTask(mic->warm(0));
    auto first = runTask(mic->open());
    // Exactly one chunk, so nothing is left for the tail: no chunk made only of silence and no log
    // line.
    push(1600);
    runTask(mic->closeTail(0));
    EXPECT_EQ(takeAll(first).size(), 1);
    EXPECT_TRUE(first.isFinished());
    for (const QString &line : logLines())
        EXPECT_FALSE(line.startsWith(QStringLiteral("mic tail")));
}

TEST_F(DictationMicTest, TailHoldKeepsTheGateOpen)
{
    runTask(mic->warm(0));
    auto first = runTask(mic->open());
    // Spawned, because the hold ends only when the clock moves and the test has to push sound
    // before that.
    spawn(mic->closeTail(200));
    push(1700); // said during the hold
    // Of the 1700 samples one chunk goes out during the hold. The other 100 wait for the tail,
    // which delivers them padded when the hold is over.
    EXPECT_EQ(takeAll(first).size(), 1);
    EXPECT_TRUE(mic->isOpen());
    clock.advance(200ms);
    EXPECT_FALSE(mic->isOpen());
    EXPECT_EQ(takeAll(first).size(), 1);
    EXPECT_TRUE(logLines().contains(QStringLiteral("mic tail 1 frame(s) after a 200 ms hold")));
}

TEST_F(DictationMicTest, TailWithTheGateClosedOnlyCloses)
{
    runTask(mic->warm(0));
    push(4000);
    // The gate was never opened, so the 4000 captured samples have no listener: they are neither
    // flushed nor logged, and the engine stays warm.
    runTask(mic->closeTail(0));
    EXPECT_FALSE(mic->isOpen());
    EXPECT_TRUE(mic->isWarm());
    EXPECT_EQ(logLines().size(), 1); // the warm line only
}

// waitMs is what remains of 300 ms since the warm-up: opened after 100 ms it waits 200, after 300
// not at all. Built-in and USB inputs never wait in these cases.
struct GateCase {
    InputTransport transport;
    int openedAfterMs;
    int waitMs;
};

void PrintTo(const GateCase &c, std::ostream *os)
{
    *os << Platform::transportName(c.transport).toStdString() << " opened after " << c.openedAfterMs << " ms";
}

class DictationMicGate : public MicFixture, public ::testing::WithParamInterface<GateCase> {};

TEST_P(DictationMicGate, SlowWirelessInputGetsTimeToWake)
{
    InputDevice device = headset;
    device.transport = GetParam().transport;
    reader.device = device;
    runTask(mic->warm(0));
    clock.advance(std::chrono::milliseconds(GetParam().openedAfterMs));
    std::optional<Stream<QByteArray>> opened;
    // Spawned, since a waiting open() cannot finish until the clock below moves.
    spawn(openInto(*mic, opened));
    if (GetParam().waitMs > 0) {
        EXPECT_FALSE(opened.has_value());
        // One millisecond short of the wait the gate must still be shut, which pins the wait to
        // the exact value.
        clock.advance(std::chrono::milliseconds(GetParam().waitMs - 1));
        EXPECT_FALSE(opened.has_value());
        clock.advance(1ms);
        EXPECT_TRUE(logLines().contains(
            QStringLiteral("mic gate waits %1 ms for Headset to wake up; the pre-roll keeps what is said meanwhile")
                .arg(GetParam().waitMs)));
    }
    EXPECT_TRUE(opened.has_value());
    EXPECT_TRUE(mic->isOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Transports, DictationMicGate,
    ::testing::Values(GateCase{InputTransport::bluetooth, 100, 200}, GateCase{InputTransport::bluetooth, 0, 300},
                      GateCase{InputTransport::bluetooth, 300, 0}, GateCase{InputTransport::airPlay, 299, 1},
                      GateCase{InputTransport::builtIn, 0, 0}, GateCase{InputTransport::usb, 100, 0}),
    [](const auto &info) {
        return Platform::transportName(info.param.transport).toStdString() + "After"
               + std::to_string(info.param.openedAfterMs) + "ms";
    });

TEST_F(DictationMicTest, CancelledGateWaitStillOpens)
{
    reader.device = headset;
    runTask(mic->warm(0));
    CancelSource cancel;
    std::optional<Stream<QByteArray>> opened;
    // Everything comes in as a parameter and not as a capture: parameters are kept in the
    // coroutine's frame, while captures would die with this temporary lambda at the first
    // suspension.
    spawn([](DictationMic &m, std::optional<Stream<QByteArray>> &out, CancelToken t) -> QCoro::Task<> {
        out = co_await m.open(t);
    }(*mic, opened, cancel.token()));
    cancel.cancel();
    // The clock never moves here, so the cancel alone ends the wait. It cuts the wait short but
    // does not fail the open.
    EXPECT_TRUE(waitUntil([&] { return opened.has_value(); }));
    EXPECT_TRUE(mic->isOpen());
}

TEST_F(DictationMicTest, WarmWindowCoolsThirtySecondsAfterTheLastIdle)
{
    runTask(mic->warm(0));
    mic->idle();
    clock.advance(20s);
    runTask(mic->warm(0)); // a new press within the window keeps the engine
    EXPECT_EQ(capture.enginesMade(), 1);
    mic->idle();
    clock.advance(20s);
    mic->idle(); // a second idle starts the 30 s again
    // The last idle() came at 40 s, so the window ends at 70 s. The windows begun at 0 s and 20 s
    // would have ended at 30 s and 50 s, and neither may cool the engine.
    clock.advance(29999ms);
    EXPECT_TRUE(mic->isWarm());
    clock.advance(1ms);
    EXPECT_FALSE(mic->isWarm());
    EXPECT_FALSE(engine()->isRunning());
    EXPECT_FALSE(engine()->hasTap());
    EXPECT_EQ(logLines().count(QStringLiteral("mic cools after 30 s idle")), 1);
}

TEST_F(DictationMicTest, WindowDoesNotCoolAnOpenSession)
{
    runTask(mic->warm(0));
    mic->idle();
    auto first = runTask(mic->open());
    // Twice the window passes. The one begun by idle() before the open must not stop an engine
    // that a listener is using.
    clock.advance(60s);
    EXPECT_TRUE(mic->isWarm());
    EXPECT_FALSE(first.isFinished());
}

TEST_F(DictationMicTest, CoolPublishesSilenceAndEndsListeners)
{
    runTask(mic->warm(0));
    auto level = mic->levelStream();
    auto first = runTask(mic->open());
    push(3200);
    takeAll(first);
    mic->cool();
    EXPECT_TRUE(first.isFinished());
    // Just the closing 0.0 is expected, not a level of the samples pushed before it, so a meter
    // drawn from this stream drops to silence.
    EXPECT_EQ(takeAll(level), QList<double>{0.0});
    EXPECT_FALSE(mic->isWarm());
    EXPECT_FALSE(mic->isOpen());
}

TEST_F(DictationMicTest, InputChangeCoolsBetweenSessionsButNotDuringOne)
{
    reader.device = builtIn;
    runTask(mic->warm(0));
    auto first = runTask(mic->open());
    reader.device = headset;
    engine()->changeConfiguration();
    settle();
    EXPECT_TRUE(mic->isWarm());
    // The reader already names the headset, but device() must go on naming the input that this
    // session records from.
    EXPECT_EQ(mic->device(), builtIn);
    EXPECT_FALSE(first.isFinished());
    EXPECT_TRUE(logLines().contains(QStringLiteral(
        "mic input changed mid-session to Headset (bluetooth, 8000 Hz); this session keeps the engine it started on")));

    // Closing leaves the engine warm on the old input. The next change finds no session in the way
    // and may cool it.
    mic->close();
    engine()->changeConfiguration();
    settle();
    EXPECT_FALSE(mic->isWarm());
    EXPECT_EQ(mic->device(), headset);
    EXPECT_TRUE(logLines().contains(
        QStringLiteral("mic input changed to Headset (bluetooth, 8000 Hz); cooling so the next press starts on it")));

    // Cold: the device is noted quietly.
    reader.device.reset();
    engine()->changeConfiguration();
    settle();
    EXPECT_EQ(mic->device(), std::nullopt);
}

TEST_F(DictationMicTest, SleepCoolsAWarmMicrophone)
{
    runTask(mic->warm(0));
    sleepWatch.fire();
    settle();
    EXPECT_FALSE(mic->isWarm());
    // A second sleep finds the microphone cold and must not log again.
    sleepWatch.fire();
    settle();
    EXPECT_EQ(logLines().count(QStringLiteral("mic cools for sleep")), 1);
}

TEST_F(DictationMicTest, NarrowBandInputIsReportedOncePerDevice)
{
    const QString line =
        QStringLiteral("mic Headset reports 8000 Hz, below the 16 kHz both recognisers want: expect worse words");
    reader.device = headset;
    runTask(mic->warm(0));
    mic->cool();
    runTask(mic->warm(0));
    mic->cool();
    InputDevice other = headset;
    // A new uid makes this another device, although its name is the same, so it gets a report of
    // its own.
    other.uid = QStringLiteral("bluez_input.33_44");
    other.sampleRate = 11025;
    reader.device = other;
    runTask(mic->warm(0));
    mic->cool();
    InputDevice wideEnough = builtIn;
    // Exactly 16 kHz is enough and is not reported.
    wideEnough.sampleRate = 16000;
    reader.device = wideEnough;
    runTask(mic->warm(0));
    const QStringList lines = logLines();
    // The headset was warmed twice but reported once; with the other device that makes two lines
    // in all.
    EXPECT_EQ(lines.count(line), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("below the 16 kHz")).size(), 2);
}

TEST_F(DictationMicTest, LevelRisesFastAndFallsSlowly)
{
    runTask(mic->warm(0));
    auto level = mic->levelStream();
    const std::vector<qint16> loud = [] {
        std::vector<qint16> s(1024);
        // 10400 of 32768 is about 0.317, or −9.97 dBFS, which already counts as a full level of
        // 1.0.
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = i % 2 ? 10400 : -10400; // just above −10 dBFS
        return s;
    }();
    // Each buffer closes 60% of the gap to 1.0: 0.6, then 0.6 + 0.6 × 0.4 = 0.84, then 0.84 + 0.6
    // × 0.16 = 0.936.
    for (const double expected : {0.6, 0.84, 0.936}) {
        engine()->pushSamples(loud);
        const auto got = takeAll(level);
        ASSERT_EQ(got.size(), 1);
        EXPECT_NEAR(got[0], expected, 1e-9);
    }
    engine()->pushSamples(std::vector<qint16>(1024, 0));
    // In silence the level keeps 85% of itself for each buffer, so one quiet buffer takes 0.936 to
    // about 0.796 and not to zero.
    EXPECT_NEAR(takeAll(level).value(0), 0.936 * 0.85, 1e-9);
}

TEST_F(DictationMicTest, NothingIsConvertedBetweenSessions)
{
    runTask(mic->warm(0));
    mic->close();
    mic->idle();
    // A whole second arrives while the engine is warm but no press is on. None of it may turn up
    // as pre-roll of the next session.
    push(16000);
    EXPECT_EQ(mic->isWarm(), true);
    runTask(mic->warm(0));
    auto first = runTask(mic->open());
    EXPECT_TRUE(takeAll(first).isEmpty());
}

TEST_F(DictationMicTest, AbandonedPressNeverLeaksIntoTheNextDictation)
{
    runTask(mic->warm(0));
    // Four whole chunks, which an open() at this point would hand out as pre-roll.
    push(6400); // a short tap: marked, never opened
    mic->close();
    mic->idle();
    runTask(mic->warm(500));
    auto first = runTask(mic->open());
    EXPECT_TRUE(takeAll(first).isEmpty());
    push(1600);
    const auto live = takeAll(first);
    ASSERT_EQ(live.size(), 1);
    // The first live sample is number 6400, the one right after the abandoned press, so nothing of
    // that press was kept and nothing new was lost.
    EXPECT_TRUE(countsFrom(live[0], 6400));
}

TEST_F(DictationMicTest, FeedStandsInForTheHardware)
{
    Fanout<QByteArray> source(true);
    // From here samples come from the stream, so warming needs no engine, as the count of engines
    // made shows.
    mic->attach(source.subscribe(100));
    EXPECT_EQ(runTask(mic->warm(0)), 0);
    EXPECT_TRUE(mic->isWarm());
    EXPECT_EQ(capture.enginesMade(), 0);
    auto level = mic->levelStream();
    auto first = runTask(mic->open());

    const auto samples = counting(0, 2000);
    source.yield(QByteArray(reinterpret_cast<const char *>(samples.data()), 4000));
    // 2000 samples make one chunk of 1600; the other 400 wait for more.
    ASSERT_TRUE(waitUntil([&] { return first.pending() == 1; }));
    EXPECT_TRUE(countsFrom(*first.tryNext(), 0));
    EXPECT_GT(takeAll(level).value(0), 0.0);

    // The window never cools a feed.
    mic->idle();
    clock.advance(60s);
    EXPECT_TRUE(mic->isWarm());

    // The end of the feed cools the microphone and publishes a closing level of zero, as cool()
    // does for the hardware.
    source.finishAll();
    ASSERT_TRUE(waitUntil([&] { return !mic->isWarm(); }));
    EXPECT_EQ(takeAll(level), QList<double>{0.0});
}

TEST_F(DictationMicTest, AttachCoolsTheHardwareAndDetachEndsTheFeed)
{
    runTask(mic->warm(0));
    auto first = runTask(mic->open());
    Fanout<QByteArray> source(true);
    mic->attach(source.subscribe(100));
    // Attaching has to stop a running engine and end its listeners, or hardware sound and the feed
    // would mix in one session.
    EXPECT_FALSE(engine()->isRunning());
    EXPECT_TRUE(first.isFinished());
    runTask(mic->warm(0));
    EXPECT_TRUE(mic->isWarm());
    mic->detach();
    EXPECT_FALSE(mic->isWarm());
    // Detaching must also let go of the stream, or the source would keep yielding to a subscriber
    // nobody reads.
    EXPECT_TRUE(waitUntil([&] { return source.subscriberCount() == 0; }));
}

TEST_F(DictationMicTest, PressesDuringAnEngineStartShareThatStart)
{
    // The start stays pending until finishStart(), so both calls find the engine neither cold nor
    // ready.
    capture.script.slowStart = true;
    std::optional<int> a, b;
    const auto warmInto = [](DictationMic &m, std::optional<int> &out) -> QCoro::Task<> { out = co_await m.warm(0); };
    spawn(warmInto(*mic, a));
    spawn(warmInto(*mic, b));
    ASSERT_EQ(capture.enginesMade(), 1);
    engine()->finishStart();
    // The one finished start has to complete both waiting calls, the second as well as the first.
    EXPECT_TRUE(waitUntil([&] { return a && b; }));
    EXPECT_EQ(capture.enginesMade(), 1);
    EXPECT_TRUE(mic->isWarm());
}

TEST_F(DictationMicTest, CoolDuringAnEngineStartWins)
{
    capture.script.slowStart = true;
    bool cancelled = false;
    spawn([](DictationMic &m, bool &out) -> QCoro::Task<> {
        try {
            co_await m.warm(0);
        } catch (const Cancelled &) {
            out = true;
        }
    }(*mic, cancelled));
    // Comes while the start is still pending. The start then succeeds, but too late: warm() must
    // throw Cancelled, and the engine is stopped and its tap removed, so that no recording goes on
    // unnoticed.
    mic->cool();
    engine()->finishStart();
    EXPECT_TRUE(waitUntil([&] { return cancelled; }));
    EXPECT_FALSE(mic->isWarm());
    EXPECT_FALSE(engine()->isRunning());
    EXPECT_FALSE(engine()->hasTap());
}
