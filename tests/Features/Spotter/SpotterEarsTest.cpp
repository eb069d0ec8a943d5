// Spotter's ears beside a capture store over the engine's doubles: their own
// scripted microphone and system audio, a permission that can refuse, the
// socket double and a token source that always answers, on the store's fake
// clock. And the pump on its own.

#include "Core/Async/Tasks.h"
#include "Features/Capture/CaptureStoreFixture.h"
#include "Features/Spotter/SpotterEars.h"
#include "Features/Spotter/SpotterPump.h"
#include "Platform/Sim/SimWebSocket.h"
#include "Support/SpeechTurns.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QSignalSpy>

#include <limits>

using namespace Velto;
using namespace Velto::Testing;
using namespace std::chrono_literals;
using Platform::AudioFormat;
using Platform::SampleType;
using Permission = Platform::MicPermission::Status;
using WordsKind = LiveWords::State::Kind;

namespace {

// The capture store's fixture with a separate set of audio doubles for the ears, so that a
// recording and the ears' own hearing can be told apart by their counts. The using lines make
// start() and store reachable from the table's lambdas, which are not members.
class SpotterEarsTest : public StoreFixture {
public:
    using StoreFixture::start;
    using StoreFixture::store;

    SpotterEarsTest()
    {
        // The microphone and the system audio both run at 16 kHz mono here, so a test can count
        // samples without a rate conversion in between.
        micBackend.script.output = micBackend.script.input = AudioFormat{16000, 1, SampleType::Float32};
        systemBackend.layout = Platform::SystemAudioLayout{true, true, false, 32, 1, 16000};
    }

    void makeEars()
    {
        SpotterEars::Deps deps;
        deps.mic = &micBackend;
        deps.system = &systemBackend;
        deps.permission = &micPermission;
        deps.clock = &clock;
        deps.words.token = [this]() -> QCoro::Task<SttToken> {
            ++tokens;
            co_return SttToken{QStringLiteral("token-%1").arg(tokens)};
        };
        deps.words.sockets = &sockets;
        deps.words.speechBase = QUrl(QStringLiteral("ws://127.0.0.1:9"));
        // The dependencies are handed over as pointers to this fixture's doubles, so a test may
        // still change a script or a permission after the ears are made.
        ears = std::make_unique<SpotterEars>(store.get(), std::move(deps));
    }

    void startEars()
    {
        if (!ears)
            makeEars();
        runTask(ears->start());
    }
    /// Stops while the clock moves on past each side's wait after Terminate.
    void stopEars()
    {
        // runTask alone would not do here, because the stop waits on the fake clock and nothing
        // would move it. Each round lets the coroutine run up to its wait and then moves the clock
        // by 100 ms, up to 10 s in all, before the assertion gives up.
        bool done = false;
        spawnStop(&done);
        for (int i = 0; i < 100 && !done; ++i) {
            QCoreApplication::processEvents();
            clock.advance(100ms);
        }
        ASSERT_TRUE(done);
    }
    void spawnStop(bool *done)
    {
        // The pointers go in as parameters and not as captures: a coroutine copies its parameters
        // into its frame, while captures would die with the temporary lambda at the end of this
        // statement.
        spawn([](SpotterEars *e, bool *done) -> QCoro::Task<> {
            co_await e->stop();
            *done = true;
        }(ears.get(), done));
    }
    /// The peer of the `i`-th socket says `json`.
    void say(int i, int order, const QString &text, bool end)
    {
        // The socket must still exist, since a missing index gives a null pointer. Indexes keep
        // counting over restarts: 0 and 1 are the microphone and the system audio of the first
        // start, 2 is the microphone of the second.
        sockets.sockets().value(i)->receiveText(turnJson(order, text, end));
    }

    Platform::Sim::SimWebSocket *socket(int i) const { return sockets.sockets().value(i).data(); }
    Platform::Sim::SimCaptureEngine *engine() const { return micBackend.engine(); }

    Platform::Sim::SimCaptureBackend micBackend;
    Platform::Sim::SimSystemAudioBackend systemBackend;
    Platform::Sim::SimMicPermission micPermission;
    Platform::Sim::SimWebSockets sockets;
    int tokens = 0;
    std::unique_ptr<SpotterEars> ears;
};

QString sentence(const char *text)
{
    return QString::fromUtf8(text);
}

// ---- starting ---------------------------------------------------------------

struct StartCase {
    const char *name;
    std::function<void(SpotterEarsTest &)> arrange;
    // own means the ears opened their own audio, riding that they use a running recording, deaf
    // neither of the two.
    enum class Ends { own, riding, deaf } ends;
    const char *error; ///< none: no sentence
    int prompts;       ///< permission requests
    int engines;       ///< microphone engines made
    int sockets;       ///< live-words sockets opened
};

class SpotterEarsStart : public SpotterEarsTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(SpotterEarsStart, EndsInItsStateWithItsSentence)
{
    const StartCase &c = GetParam();
    c.arrange(*this);
    startEars();

    EXPECT_EQ(ears->ownsAudio(), c.ends == StartCase::Ends::own);
    EXPECT_EQ(ears->onRecorder(), c.ends == StartCase::Ends::riding);
    EXPECT_EQ(ears->error(), c.error ? std::optional(sentence(c.error)) : std::nullopt);
    EXPECT_EQ(micPermission.requests, c.prompts);
    EXPECT_EQ(micBackend.enginesMade(), c.engines);
    EXPECT_EQ(sockets.count(), c.sockets);
    if (c.engines > 0) {
        // Only hearing leaves a microphone block installed and running.
        EXPECT_EQ(engine()->hasTap(), ears->ownsAudio());
        EXPECT_EQ(engine()->isRunning(), ears->ownsAudio());
        if (ears->ownsAudio()) {
            EXPECT_EQ(engine()->tapFrames(), 2048);
        }
    }
    EXPECT_EQ(ears->me()->running(), c.sockets > 0);
    EXPECT_EQ(ears->them()->running(), c.sockets > 1) << "the other side starts only with system audio";
    if (ears->ownsAudio()) {
        EXPECT_EQ(ears->me()->turnProfile(), Cloud::TurnProfile::Conversation);
    }
}

const char *const permissionText = SpotterEars::permissionText;

// The counts tell how far a start got. During a recording the permission is not even asked, which
// the undecided status would reveal. A settled refusal ends before an engine is made, an undecided
// one costs one prompt. A microphone without a rate or channels is found out only after its engine
// exists, hence 1 engine and 0 sockets. Missing system audio is no error: the ears still own their
// audio with one socket.
INSTANTIATE_TEST_SUITE_P(
    Table, SpotterEarsStart,
    ::testing::Values(
        StartCase{"DuringARecording",
                  [](SpotterEarsTest &f) {
                      f.micPermission.current = Permission::notDetermined;
                      f.start();
                      ASSERT_TRUE(f.store->active());
                  },
                  StartCase::Ends::riding, nullptr, 0, 0, 0},
        StartCase{"Allowed", [](SpotterEarsTest &) {}, StartCase::Ends::own, nullptr, 0, 1, 2},
        StartCase{"AllowedAtThePrompt", [](SpotterEarsTest &f) { f.micPermission.current = Permission::notDetermined; },
                  StartCase::Ends::own, nullptr, 1, 1, 2},
        StartCase{"RefusedAtThePrompt",
                  [](SpotterEarsTest &f) {
                      f.micPermission.current = Permission::notDetermined;
                      f.micPermission.answer = false;
                  },
                  StartCase::Ends::deaf, permissionText, 1, 0, 0},
        StartCase{"Denied", [](SpotterEarsTest &f) { f.micPermission.current = Permission::denied; },
                  StartCase::Ends::deaf, permissionText, 0, 0, 0},
        StartCase{"Restricted", [](SpotterEarsTest &f) { f.micPermission.current = Permission::restricted; },
                  StartCase::Ends::deaf, permissionText, 0, 0, 0},
        StartCase{"NoRate", [](SpotterEarsTest &f) { f.micBackend.script.output.sampleRate = 0; },
                  StartCase::Ends::deaf, SpotterEars::noInputText, 0, 1, 0},
        StartCase{"NoChannels", [](SpotterEarsTest &f) { f.micBackend.script.output.channels = 0; },
                  StartCase::Ends::deaf, SpotterEars::noInputText, 0, 1, 0},
        StartCase{"EngineFails", [](SpotterEarsTest &f) { f.micBackend.script.startError = QStringLiteral("busy"); },
                  StartCase::Ends::deaf, SpotterEars::startFailedText, 0, 1, 0},
        StartCase{"NoSystemAudio",
                  [](SpotterEarsTest &f) {
                      f.systemBackend.failure =
                          Platform::SystemAudioFailure(Platform::SystemAudioFailure::Stage::start, -3, "no monitor");
                  },
                  StartCase::Ends::own, nullptr, 0, 1, 1}),
    [](const ::testing::TestParamInfo<StartCase> &info) { return std::string(info.param.name); });

TEST_F(SpotterEarsTest, AStartWhileHearingChangesNothingAndStopsKeepTheSentence)
{
    // A refused start leaves a sentence behind, and the steps below follow it through a start that
    // changes nothing and two stops until a successful start clears it.
    micPermission.current = Permission::denied;
    startEars();
    ASSERT_EQ(ears->error(), sentence(permissionText));

    // The controller moved the ears onto a recording.
    ears->setOnRecorder(true);
    // Permission is granted now, so an engine count of 0 shows that riding alone makes the start
    // return.
    micPermission.current = Permission::authorised;
    startEars();
    EXPECT_TRUE(ears->onRecorder());
    EXPECT_EQ(ears->error(), sentence(permissionText));
    EXPECT_EQ(micBackend.enginesMade(), 0);

    stopEars();
    EXPECT_FALSE(ears->onRecorder());
    EXPECT_EQ(ears->error(), sentence(permissionText));
    stopEars();
    EXPECT_EQ(ears->error(), sentence(permissionText)) << "a stop while deaf does nothing";

    startEars();
    ASSERT_TRUE(ears->ownsAudio());
    EXPECT_EQ(ears->error(), std::nullopt);
    startEars();
    EXPECT_EQ(micBackend.enginesMade(), 1);
    EXPECT_EQ(sockets.count(), 2);
}

// ---- stopping ---------------------------------------------------------------

TEST_F(SpotterEarsTest, StoppingWhileRidingLeavesTheRecordingRunning)
{
    // start() is the fixture's and begins a recording in the store, which startEars() then joins.
    // The ears did not open that audio, so stopping them must leave the recording as it is.
    start();
    startEars();
    ASSERT_TRUE(ears->onRecorder());
    stopEars();
    EXPECT_FALSE(ears->onRecorder());
    EXPECT_FALSE(ears->ownsAudio());
    EXPECT_EQ(store->state(), CaptureStore::State::recording);
}

TEST_F(SpotterEarsTest, StoppingTheOwnAudioClosesTheEngineTheTapAndBothSockets)
{
    startEars();
    ASSERT_TRUE(ears->ownsAudio());
    ASSERT_TRUE(SystemTap::inUse());
    // The stream and the sockets are taken before the stop, so that the same objects can be asked
    // afterwards. The QPointers turn null once their sockets are deleted, which may take a turn of
    // the event loop and is therefore waited for.
    const auto stream = systemBackend.latest();
    ASSERT_TRUE(stream && stream->running());
    const QList<QPointer<Platform::Sim::SimWebSocket>> open = sockets.sockets();

    stopEars();
    EXPECT_FALSE(ears->ownsAudio());
    EXPECT_FALSE(engine()->isRunning());
    EXPECT_FALSE(engine()->hasTap());
    EXPECT_FALSE(stream->running());
    EXPECT_FALSE(SystemTap::inUse());
    EXPECT_TRUE(waitUntil([&] { return !open[0] && !open[1]; })) << "both sockets closed and let go";
    EXPECT_EQ(ears->me()->state().kind, WordsKind::idle);
    EXPECT_EQ(ears->them()->state().kind, WordsKind::idle);
}

TEST_F(SpotterEarsTest, AStopDuringASlowStartEndsDeafWithNothingOpen)
{
    // The start is held half way until finishStart(). startEars() would wait for its end, so the
    // ears are made and started by hand here.
    micBackend.script.slowStart = true;
    makeEars();
    bool started = false;
    spawn([](SpotterEars *e, bool *done) -> QCoro::Task<> {
        co_await e->start();
        *done = true;
    }(ears.get(), &started));
    ASSERT_TRUE(waitUntil([&] { return engine() && engine()->hasTap(); }));
    bool stopped = false;
    spawnStop(&stopped);
    QCoreApplication::processEvents();
    EXPECT_FALSE(stopped) << "the stop waits for the start it ends";

    // Once the engine comes up, the start has to see that it was ended: the engine and its block
    // are undone, neither system audio nor sockets are opened, and no sentence is left, because a
    // stop is not a failure.
    engine()->finishStart();
    ASSERT_TRUE(waitUntil([&] { return started && stopped; }));
    EXPECT_FALSE(ears->ownsAudio());
    EXPECT_EQ(ears->error(), std::nullopt);
    EXPECT_FALSE(engine()->isRunning());
    EXPECT_FALSE(engine()->hasTap());
    EXPECT_EQ(systemBackend.made(), 0);
    EXPECT_EQ(sockets.count(), 0);
}

// ---- turns and partials -----------------------------------------------------

TEST_F(SpotterEarsTest, TurnsRunInTimeOrderMicrophoneFirstAndPartialsComeAsTheTwoIds)
{
    startEars();
    ASSERT_EQ(sockets.count(), 2);
    EXPECT_TRUE(ears->partials().isEmpty());
    QSignalSpy partialsChanged(ears.get(), &SpotterEars::partialsChanged);

    clock.advance(1500ms);
    say(1, 0, QStringLiteral("When can"), false);
    ASSERT_TRUE(waitUntil([&] { return ears->partials().size() == 1; }));
    // A partial carries the largest possible time, so it would sort behind every finished turn.
    EXPECT_EQ(ears->partials().first(),
              (Turn{"them-partial", Turn::Who::other, "Them", std::numeric_limits<qint64>::max(), "When can"}));
    say(0, 0, QStringLiteral("I think"), false);
    ASSERT_TRUE(waitUntil([&] { return ears->partials().size() == 2; }));
    EXPECT_EQ(ears->partials().first(),
              (Turn{"me-partial", Turn::Who::you, {}, std::numeric_limits<qint64>::max(), "I think"}));
    EXPECT_EQ(ears->partials().last().id, "them-partial");
    EXPECT_GE(partialsChanged.count(), 2);

    // Both sides' first words came at 1.5 s: the microphone's turn comes first.
    say(1, 0, QStringLiteral("When can you ship?"), true);
    say(0, 0, QStringLiteral("I think Friday."), true);
    clock.advance(500ms);
    say(1, 1, QStringLiteral("Good."), true);
    ASSERT_TRUE(waitUntil([&] { return ears->turns().size() == 3; }));
    const QList<Turn> turns = ears->turns();
    EXPECT_EQ(turns[0], (Turn{"you-0", Turn::Who::you, {}, 1500, "I think Friday."}));
    EXPECT_EQ(turns[1], (Turn{R"(other("Them")-0)", Turn::Who::other, "Them", 1500, "When can you ship?"}));
    EXPECT_EQ(turns[2], (Turn{R"(other("Them")-1)", Turn::Who::other, "Them", 2000, "Good."}));
    EXPECT_TRUE(ears->partials().isEmpty());

    // Deaf, the ears keep what they heard; a new own start hears afresh,
    // clocked from its own start.
    stopEars();
    EXPECT_EQ(ears->turns().size(), 3);
    startEars();
    EXPECT_TRUE(ears->turns().isEmpty());
    clock.advance(200ms);
    // Index 2 is the new start's microphone socket. Its turn is placed at 200 ms although the
    // clock has long passed 2000, as time counts from the latest own start.
    say(2, 0, QStringLiteral("Again."), true);
    ASSERT_TRUE(waitUntil([&] { return ears->turns().size() == 1; }));
    EXPECT_EQ(ears->turns().first().atMs, 200);
    stopEars();
}

TEST_F(SpotterEarsTest, RidingReadsTheRecordersTurnsWhilePartialsStillSayThem)
{
    start();
    startEars();
    ASSERT_TRUE(ears->onRecorder());
    QSignalSpy turnsChanged(ears.get(), &SpotterEars::turnsChanged);

    // The recorder's word streams are fed directly, without a socket, so the results are there as
    // soon as handle() returns and no wait is needed.
    store->othersWords()->handle(turnJson(0, QStringLiteral("Can you hear"), false));
    ASSERT_EQ(ears->partials().size(), 1);
    EXPECT_EQ(ears->partials().first().id, "them-partial");
    EXPECT_EQ(ears->partials().first().who, Turn::Who::other);
    EXPECT_EQ(ears->partials().first().name, "Them");

    store->words()->handle(turnJson(0, QStringLiteral("Yes."), true));
    store->othersWords()->handle(turnJson(0, QStringLiteral("Can you hear me?"), true));
    EXPECT_GE(turnsChanged.count(), 2);
    const QList<Turn> turns = ears->turns();
    ASSERT_EQ(turns.size(), 2);
    EXPECT_EQ(turns[0].who, Turn::Who::you);
    EXPECT_EQ(turns[1].name, "Others") << "the recording's own label";
    EXPECT_TRUE(ears->partials().isEmpty());

    // The own streams are not read meanwhile.
    ears->me()->handle(turnJson(5, QStringLiteral("Not heard."), true));
    EXPECT_EQ(ears->turns().size(), 2);
}

// ---- audio ------------------------------------------------------------------

/// The 16-bit samples of `chunks`, one after another.
std::vector<qint16> samplesOf(const QList<QByteArray> &chunks)
{
    std::vector<qint16> out;
    for (const QByteArray &c : chunks) {
        const auto *s = reinterpret_cast<const qint16 *>(c.constData());
        out.insert(out.end(), s, s + c.size() / 2);
    }
    return out;
}

TEST_F(SpotterEarsTest, BothSidesSend3200ByteChunksAndOnlyTheMicrophonesFirstChannelIsHeard)
{
    micBackend.script.output = micBackend.script.input = AudioFormat{16000, 2, SampleType::Float32};
    startEars();
    ASSERT_TRUE(ears->ownsAudio());
    // Interleaved stereo with opposite channels: averaging them would give silence and taking the
    // second would give -16384, so only the first channel yields the expected 16384.
    std::vector<float> stereo(2 * 2048);
    for (size_t i = 0; i < stereo.size(); ++i)
        stereo[i] = i % 2 == 0 ? 0.5f : -0.5f;
    // Two blocks of 2048 frames make 4096, which fills two chunks of 1600 and leaves 896 waiting.
    // The 1600 system samples fill exactly one chunk.
    engine()->pushFloats(stereo);
    engine()->pushFloats(stereo);
    systemBackend.latest()->deliverFloats(std::vector<float>(1600, 0.25f));

    ASSERT_TRUE(waitUntil([&] { return socket(0)->sentBinary().size() == 2 && socket(1)->sentBinary().size() == 1; }));
    for (int side = 0; side < 2; ++side)
        for (const QByteArray &chunk : socket(side)->sentBinary())
            EXPECT_EQ(chunk.size(), 3200);
    // 0.5 of full scale is 0.5 * 32768 = 16384, and 0.25 on the other side is 8192. The margin of
    // 2 leaves room for rounding.
    for (qint16 s : samplesOf(socket(0)->sentBinary()))
        ASSERT_NEAR(s, 16384, 2);
    for (qint16 s : samplesOf(socket(1)->sentBinary()))
        ASSERT_NEAR(s, 8192, 2);
    stopEars();
}

// ---- the pump ---------------------------------------------------------------

std::vector<qint16> drain(const SpotterPump::Out &out, int *chunks = nullptr)
{
    QList<QByteArray> all;
    while (auto chunk = out->take())
        all << *chunk;
    if (chunks)
        *chunks = int(all.size());
    return samplesOf(all);
}

TEST(SpotterPump, KeepsTheNewest64ChunksAndEndsAfterWhatWasQueued)
{
    const auto me = SpotterPump::makeStream();
    const auto them = SpotterPump::makeStream();
    {
        SpotterPump pump(me, them);
        // Every chunk has its own level, i / 200 of full scale, so the first one left over says
        // how many were dropped. With 100 pushed and 64 kept, 36 go and number 37 leads with 37 *
        // 32768 / 200 = 6062. Its neighbours lie about 164 away, well outside the margin of 2.
        for (int i = 1; i <= 100; ++i)
            pump.pushThem(std::vector<float>(1600, float(i) / 200.0f), 16000);
        pump.finish();
    }
    EXPECT_EQ(them->pending(), 64);
    const auto first = them->take();
    ASSERT_TRUE(first);
    EXPECT_NEAR(reinterpret_cast<const qint16 *>(first->constData())[0], 37 * 32768 / 200, 2)
        << "chunks 1 to 36 dropped";
    // Finished is asked after the queue is emptied, as the end comes behind the queued chunks. The
    // microphone's stream ends too, though it was given no samples.
    drain(them);
    EXPECT_TRUE(them->isFinished());
    EXPECT_TRUE(me->isFinished());
}

TEST(SpotterPump, ARateChangeBuildsANewConverterAndARateWithoutOneIsDropped)
{
    const auto me = SpotterPump::makeStream();
    const auto them = SpotterPump::makeStream();
    {
        SpotterPump pump(me, them);
        // No converter at 0 Hz: dropped, and the next samples try again.
        pump.pushThem(std::vector<float>(1600, 0.9f), 0);
        pump.pushThem(std::vector<float>(1600, 0.25f), 16000);
        // Half a chunk at 16 kHz stays in the converter's hand ...
        pump.pushThem(std::vector<float>(800, 0.5f), 16000);
        // ... and is lost when the device changes to 48 kHz.
        pump.pushThem(std::vector<float>(48000, -0.5f), 48000);
    }
    // The scope above has ended the pump, so the queue holds all it will get. One chunk comes from
    // the 16 kHz samples. The 48,000 samples are one second, thus 16,000 samples or ten chunks
    // after conversion, and nine are accepted because a last part may stay unsent.
    int chunks = 0;
    const std::vector<qint16> samples = drain(them, &chunks);
    ASSERT_GE(samples.size(), 1600u);
    for (size_t i = 0; i < 1600; ++i)
        ASSERT_NEAR(samples[i], 8192, 2) << i;
    // The 48 kHz block sits near -16384, and the lost half chunk would show as 16384. A one-sided
    // bound tells them apart and tolerates the converter's swing around the jump.
    for (size_t i = 1600; i < samples.size(); ++i)
        ASSERT_LT(samples[i], 1000) << "no sample of the lost part-chunk or the dropped block, at " << i;
    // One second at 48 kHz is ten chunks at 16 kHz, not thirty.
    EXPECT_GE(chunks, 1 + 9);
    EXPECT_LE(chunks, 1 + 10);
}

TEST(SpotterPump, TakesSixteenBitMicrophonesOnTheirFirstChannel)
{
    const auto me = SpotterPump::makeStream();
    const auto them = SpotterPump::makeStream();
    {
        SpotterPump pump(me, them);
        std::vector<qint16> stereo(2 * 1600);
        for (size_t i = 0; i < stereo.size(); ++i)
            stereo[i] = i % 2 == 0 ? 8192 : -8192;
        pump.pushMic(Platform::AudioBuffer{stereo.data(), 1600, AudioFormat{16000, 2, SampleType::Int16}});
        // The buffer's count is in frames, so 1600 above covers all 3200 values. A buffer with 0
        // frames must add no chunk, which leaves exactly one.
        pump.pushMic(Platform::AudioBuffer{stereo.data(), 0, AudioFormat{16000, 2, SampleType::Int16}});
    }
    int chunks = 0;
    const std::vector<qint16> samples = drain(me, &chunks);
    EXPECT_EQ(chunks, 1);
    for (qint16 s : samples)
        ASSERT_NEAR(s, 8192, 2);
}

} // namespace
