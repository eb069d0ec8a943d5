// A whole dictation on real parts: a private X display whose Right Alt is
// held through XTest, a private sound server playing a recorded phrase into
// the microphone, Moonshine drafting it, and the stand-in as the service
// with its speech peer for the cloud pass.

#include "Auth/SessionStore.h"
#include "Backend/Backend.h"
#include "DictationService.h"
#include "Hearing.h"
#include "ScriptedTyping.h"
#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Keys/KeySensor.h"
#include "Features/Dictation/Mic/DictationMic.h"
#include "Features/Dictation/Cloud/StreamOpener.h"
#include "Features/Dictation/Session/DictationController.h"
#include "Features/Dictation/Speech/LocalDraft.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Audio/PulseCapture.h"
#include "Platform/Audio/PulseTestServer.h"
#include "Platform/Keys/X11KeySource.h"
#include "Platform/Sim/MemoryKeychain.h"
#include "Platform/Sim/SimAudio.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/Sim/SimServices.h"
#include "Platform/Speech/MoonshineRecognizer.h"
#include "Platform/WebSocket/WebSocket.h"
#include "SpeechPeer.h"
#include "StandinServer.h"
#include "Support/DesktopProcesses.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace Velto::Testing;
using namespace std::chrono_literals;

namespace {
// The keysym the typist presses. It has to match the dictation key chosen in SetUp, or the key
// source sees a press that starts nothing.
constexpr quint32 xkAltR = 0xffea;
// "go forward ten meters", 16 kHz 16-bit mono, from pocketsphinx-testdata.
const QString kPhrase = QStringLiteral("/usr/share/pocketsphinx/test/data/goforward.raw");
} // namespace

namespace {

/// The rig every desktop dictation shares: the display, the sound server,
/// the recogniser, the stand-in and its speech peer, a signed-in session
/// and the real key source, microphone and draft. A test makes its
/// controller with make() and holds Right Alt while the phrase plays.
class DictationOnDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!xvfb.ok())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("Xvfb is not available");
        typist = std::make_unique<XClient>(xvfb.name());
        if (!typist->ok())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("no XTest on the virtual display");
        if (const QString why = pulse.start(); !why.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
        if (!recognizer.modelInstalled())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("the speech models are not installed (scripts/common.sh)");
        QFile phraseFile(kPhrase);
        if (!phraseFile.open(QIODevice::ReadOnly))
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("pocketsphinx-testdata is not installed");
        phrase = phraseFile.readAll();

        ASSERT_NE(server.start(), 0);
        service = Standin::installDictation(server, Standin::bearerToken("tok"));
        server.on("GET", QStringLiteral("/v1/users/me"),
                  Standin::Reply::json(QJsonObject{{"id", "u1"}, {"email", "u1@example.com"}, {"onboarded", true}}));
        // The peer asks this same service whether a token is valid, so a token minted over HTTP is
        // accepted on the socket. The lambda holds its own share of the service.
        peer = std::make_unique<Standin::SpeechPeer>(
            [svc = service](const QString &token) { return svc->isSpeechToken(token); });
        ASSERT_NE(peer->start(), 0);
        services = Platform::Sim::makeServices(dir.path());
        logFile = dir.filePath("dictation.log");
        settings = std::make_unique<Settings>(services.defaults.get(), &autostart);
        settings->setDictationKey(DictationKey::rightAlt);
        // Instant is the starting point for every test. Those that want the cloud pass switch to
        // accurate before they call make().
        settings->setDictationOutput(Settings::DictationOutput::instant);
        settings->setSounds(false);
        api = APIClient(Backend::BaseUrls::at(server.baseUrl()), services.http.get(), services.keychain.get());
        session = std::make_unique<SessionStore>(api, *services.keychain, *services.urlOpener, *services.random,
                                                 *services.clock, services.linkScheme.get());
        // The stored token has to be in the keychain before restore() runs, and it is the same
        // "tok" the service was installed with. Otherwise the session would not come back signed
        // in.
        Platform::Sim::memoryKeychain(services)->item = QByteArray("tok");
        runTask(session->restore());
        ASSERT_EQ(session->state(), SessionStore::State::SignedIn);
        // The source watches the same private display the typist types on, so keys pressed on the
        // developer's own desktop play no part.
        keys =
            std::make_unique<Platform::Keys::X11KeySource>(posted, Platform::Keys::X11KeySource::Options{xvfb.name()});
    }
    // The controller works through plain pointers to the fixture's members, so it is stopped and
    // destroyed here while they are all still alive. It is null when SetUp ended early or the test
    // never called make().
    void TearDown() override
    {
        if (controller)
            controller->stop();
        controller.reset();
    }

    /// The controller on the real parts; `adjust` changes its deps.
    DictationController &make(std::function<void(DictationController::Deps &)> adjust = {})
    {
        // The deps mostly carry plain pointers to members of the fixture, which therefore have to
        // outlive the controller.
        DictationController::Deps deps{DictationFiles(Platform::Paths::under(dir.path()), dir.filePath("Dictation"))};
        deps.log = &dictationLog;
        deps.clock = &clock;
        deps.keys = keys.get();
        deps.defaults = services.defaults.get();
        deps.api = api;
        deps.draft = &draft;
        deps.microphone = &mic;
        // Typing into a real field is the inserter's own desktop test; here
        // the words are taken as typed so the session's road ends in "done".
        typing = ScriptedTyping{};
        deps.typing = &typing;
        // The handler is set after the pointer was handed over, which works because the controller
        // sees the same object. Each insert is noted in `typed` and reported as landed, so the
        // number of entries is the number of times text was typed.
        typing.onInsert = [this](QString text, FocusTarget target,
                                 std::optional<RichPaste>) -> QCoro::Task<InsertResult> {
            typed << text;
            co_return InsertResult{InsertOutcome::Landed{InsertMethod::accessible, true}, target, text};
        };
        // This runs after the defaults are filled in and before the deps are moved away, so a test
        // can replace any of them or add streams and a cloud stage.
        if (adjust)
            adjust(deps);
        controller = assembleDictation(std::move(deps), settings.get(), session.get());
        // Connected before start(), so that the record begins with the first state. Only a change
        // of name is added to `hud`: listening reported ten times over is one entry, and a test
        // can compare the whole sequence.
        QObject::connect(controller->widget(), &DictationWidget::stateChanged, controller.get(), [this] {
            const QString name = controller->widget()->stateName();
            if (hud.isEmpty() || hud.last() != name)
                hud << name;
            const WidgetState &state = controller->widget()->state();
            if (const auto *l = state.as<WidgetState::Listening>(); l && !l->info.liveText.isEmpty()) {
                // dictate() waits for this flag before it lets the key go.
                heardLive = true;
                if (live.isEmpty() || live.last() != l->info.liveText)
                    live << l->info.liveText;
            }
            if (const auto *d = state.as<WidgetState::Done>())
                receipt = d->info.text;
        });
        // The spy is made before start() because the signal may come during that call. wait() only
        // sees later emissions, so the count is looked at first.
        QSignalSpy synced(controller.get(), &DictationController::startupSyncDone);
        controller->start();
        EXPECT_TRUE(synced.count() || synced.wait(10000));
        // dictate() depends on hold mode: key down starts the session and key up ends it.
        EXPECT_TRUE(controller->sensor()->holdMode());
        EXPECT_TRUE(waitUntil([&] { return draft.isReady(); }, 20s)) << "the recogniser loads";
        return *controller;
    }

    /// Holds Right Alt while the phrase plays, then lets go and waits for
    /// the session's end. `released` runs right after the key goes up.
    void dictate(std::function<void()> released = {})
    {
        // The key goes down before any sound plays, and playback waits for the listening phase, so
        // the first words are not spoken to a closed microphone.
        typist->key(xkAltR, true);
        ASSERT_TRUE(waitUntil([&] { return controller->phase() == DictationController::Phase::listening; }, 5s))
            << hud.join(u',').toStdString() << " machine " << int(controller->machine().phase);
        // The samples go to pacat raw, so the format, rate and channel count must describe them
        // exactly; a wrong rate would change speed and pitch. PULSE_SERVER points it at the
        // private server. The 32000 zero bytes are 16000 16-bit samples, one second of silence at
        // the default 16 kHz, so the phrase does not stop dead at its last word.
        ChildProcess player;
        ASSERT_TRUE(player.start(QStringLiteral("pacat"),
                                 {QStringLiteral("--playback"), QStringLiteral("--raw"),
                                  QStringLiteral("--device=%1").arg(QLatin1String(PulseTestServer::sinkName)),
                                  QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(phraseRate),
                                  QStringLiteral("--channels=1")},
                                 {{QStringLiteral("PULSE_SERVER"), pulse.address()}},
                                 phrase + QByteArray(32000, '\0')));
        ASSERT_TRUE(waitUntil([&] { return !player.running(); }, 15s));
        // The first press loads the recogniser's models (seconds on a busy
        // machine); the key stays held, as a speaker goes on, until live
        // words show.
        waitUntil([&] { return heardLive; }, 40s);
        typist->key(xkAltR, false);
        // Set straight after the release, so a handler that runs during the waits below can tell
        // whether it came before or after key-up.
        keyUp = true;
        if (released)
            released();
        // "empty" also counts as an end. A session that heard nothing then fails at once on the
        // test's own checks of `typed`, not after 20 seconds of waiting.
        ASSERT_TRUE(waitUntil(
            [&] {
                return controller->phase() == DictationController::Phase::done
                       || controller->widget()->stateName() == QLatin1String("empty");
            },
            20s));
    }
    /// Makes `said`, spoken by espeak-ng, the phrase the microphone hears.
    void speak(const QString &said)
    {
        // Call this before dictate(), which reads the phrase and its rate when it starts the
        // player. The two are replaced together because the synthesiser's rate need not be the
        // recording's 16 kHz.
        const QString wav = dir.filePath(QStringLiteral("sentence.wav"));
        // execute() returns a negative number when the program cannot be started and its exit code
        // otherwise, so anything but 0 means there is no speech to use.
        if (QProcess::execute(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), wav, said}) != 0)
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("espeak-ng is not installed");
        const std::optional<Testing::RawSpeech> spoken = Testing::readEspeakWav(wav);
        ASSERT_TRUE(spoken) << "espeak-ng wrote no samples to " << wav.toStdString();
        phraseRate = spoken->rate;
        phrase = spoken->samples;
    }
    QString log()
    {
        // Lines still waiting in the logger are pushed out first, so that the file holds
        // everything logged up to this call.
        dictationLog.flush();
        QFile f(logFile);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Members are built in this order and destroyed in reverse, so whatever another member points
    // to stands above it: the folder before the log inside it, the clock before the posted keys,
    // the capture parts before the microphone and the recogniser before the draft.
    XvfbDisplay xvfb;
    std::unique_ptr<XClient> typist;
    PulseTestServer pulse;
    Platform::MoonshineRecognizer recognizer;
    QByteArray phrase;
    int phraseRate = 16000;
    QTemporaryDir dir;
    DictationLog dictationLog{dir.filePath("dictation.log")};
    Standin::StandinServer server;
    std::shared_ptr<Standin::DictationService> service;
    std::unique_ptr<Standin::SpeechPeer> peer;
    Platform::Services services;
    QString logFile;
    Platform::Sim::SimAutostart autostart;
    std::unique_ptr<Settings> settings;
    APIClient api;
    std::unique_ptr<SessionStore> session;
    Platform::SystemClock clock;
    Platform::Keys::PostedKeys posted{clock};
    std::unique_ptr<Platform::Keys::X11KeySource> keys;
    Platform::PulseCaptureBackend capture;
    Platform::PulseInputReader reader;
    Platform::DesktopMicPermission permission;
    Platform::Sim::SimSleepWatch sleepWatch;
    DictationMic mic{{&capture, &reader, &permission, &sleepWatch, &clock}, dictationLog};
    // The locale is fixed, so the draft does not depend on the language of the machine running the
    // test.
    LocalDraft draft{&recognizer, clock, dictationLog,
                     LocalDraft::Options{false, [] { return QStringLiteral("en_US"); }}};
    ScriptedTyping typing; // outlives the controller
    std::unique_ptr<DictationController> controller;
    /// Each session's stream on a real socket to the speech peer.
    std::shared_ptr<Cloud::StreamOpener> peerStreams()
    {
        // The peer's address is read at this call, so the peer must already be started, as it is
        // after SetUp. The log is captured as a plain pointer and has to outlive the streams.
        return std::make_shared<Cloud::SocketStreams>(std::make_shared<Platform::SystemWebSockets>(), clock,
                                                      peer->url(),
                                                      [log = &dictationLog](const QString &l) { log->append(l); });
    }
    QStringList hud;
    QStringList live;
    QString receipt;
    // Both flags and the lists above start fresh for each test, since gtest builds a new fixture
    // every time. They are not reset between two dictations in one test.
    bool heardLive = false;
    bool keyUp = false;
    QStringList typed;
};

} // namespace

TEST_F(DictationOnDesktop, HoldingRightAltWhileAPhrasePlaysDraftsItsWords)
{
    make();
    ASSERT_FALSE(controller->policy().cloudPass()) << "Instant with a draft stays on this computer";
    dictate();

    EXPECT_TRUE(heardLive) << "live words showed while listening";
    // States shown before the key press are cut off, so the comparison starts at "armed". An extra
    // state, a missing one or a changed order fails it.
    EXPECT_EQ(hud.mid(hud.indexOf("armed")), (QStringList{"armed", "listening", "finishing", "drafted", "done"}));
    ASSERT_TRUE(controller->lastResult());
    EXPECT_FALSE(controller->lastResult()->text.trimmed().isEmpty());
    ASSERT_EQ(typed.size(), 1);
    EXPECT_FALSE(typed.first().trimmed().isEmpty());
    EXPECT_TRUE(server.requests("POST", "/v1/operator/stt-token").isEmpty()) << "no cloud for Instant";
    const QString text = log();
    // The multiline option lets $ match at the end of any line, so "prepare" must be the last word
    // of its line, though not of the log.
    EXPECT_TRUE(
        text.contains(QRegularExpression(QStringLiteral("session \\S+ prepare$"), QRegularExpression::MultilineOption)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("session \\S+ listen locked=false app=\\S+ input="))));
    // The count must start with a digit from 1 to 9, so live=0 does not match.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("session \\S+ finish live=[1-9]"))));
    EXPECT_FALSE(text.contains(controller->lastResult()->text)) << "the log never holds the words";
}

// Accurate output: the press's token opens the peer's socket, the HUD
// follows the peer's words and its final is typed.
TEST_F(DictationOnDesktop, TheCloudPassStreamsThePhraseToTheSpeechPeer)
{
    settings->setDictationOutput(Settings::DictationOutput::accurate);
    // Filled by the coroutine that Keeping starts, and compared after the dictation with what
    // reached the peer.
    QByteArray kept;
    // The controller's stream stage, the kept audio read here.
    struct Keeping : SessionCloud {
        // It holds a reference to the fixture's pointer, not to the controller, because it is
        // built before make() has created one. The pointer is followed only when a session calls
        // in.
        Keeping(std::unique_ptr<DictationController> &c, QByteArray &k) : controller(c), kept(k) {}
        void keepAudio(std::shared_ptr<SessionRecord>, Stream<QByteArray> frames) override
        {
            // The frames and the target are parameters, not captures. A coroutine copies its
            // parameters into its own frame, while captures live in the lambda object, which is
            // gone once this statement ends, long before the last frame arrives.
            spawn([](Stream<QByteArray> frames, QByteArray *kept) -> QCoro::Task<> {
                while (auto f = co_await frames.next())
                    kept->append(*f);
            }(std::move(frames), &kept));
        }
        void start(std::shared_ptr<SessionRecord> s, Stream<QByteArray> frames) override
        {
            // Starting, ending and cancelling go on to the controller's own stream stage, so the
            // test runs the real socket path and only the kept audio is taken aside.
            controller->cloudStream()->start(std::move(s), std::move(frames));
        }
        QCoro::Task<std::optional<CloudResult>> end(std::shared_ptr<SessionRecord> s) override
        {
            return controller->cloudStream()->end(std::move(s));
        }
        void cancel(SessionRecord &s) override { controller->cloudStream()->cancel(s); }
        std::unique_ptr<DictationController> &controller;
        QByteArray &kept;
    } keeping(controller, kept);
    make([&](DictationController::Deps &d) {
        d.streams = peerStreams();
        d.cloud = &keeping;
    });
    ASSERT_TRUE(controller->policy().cloudPass());
    // Three outcomes: unset if ForceEndpoint never arrived, false if it arrived while the key was
    // still held, true if it came after the release. Only the last passes.
    std::optional<bool> forcedAfterKeyUp;
    // The signal can come many times, and the message stays in the record once received. The first
    // sighting alone is stored, or an early endpoint would be overwritten with true after key-up.
    QObject::connect(peer.get(), &Standin::SpeechPeer::changed, controller.get(), [&] {
        if (!forcedAfterKeyUp && !peer->connections().isEmpty()
            && peer->connections().first().texts.contains(QStringLiteral(R"({"type":"ForceEndpoint"})")))
            forcedAfterKeyUp = keyUp;
    });
    dictate();

    ASSERT_EQ(peer->connections().size(), 1);
    const Standin::SpeechPeer::Record &conn = peer->connections().first();
    EXPECT_FALSE(conn.refused);
    const std::optional<QString> token = conn.item(QStringLiteral("token"));
    ASSERT_TRUE(token);
    EXPECT_TRUE(service->isSpeechToken(*token)) << "the token the stand-in minted";
    ASSERT_FALSE(conn.frames.isEmpty());
    QByteArray sent;
    // The frames are joined before comparing, so it does not matter how the audio was cut up on
    // its way to the socket.
    for (const QByteArray &f : conn.frames)
        sent += f;
    // The comparison covers the pre-roll at most, and less when either side holds fewer bytes. The
    // check for more than 0 keeps two empty arrays from passing as equal.
    const qsizetype head = std::min<qsizetype>({sent.size(), kept.size(), DictationMic::preRollBytes});
    ASSERT_GT(head, 0);
    EXPECT_EQ(sent.left(head), kept.left(head)) << "the pre-roll goes first";
    EXPECT_EQ(forcedAfterKeyUp, true) << "ForceEndpoint at release";
    EXPECT_TRUE(std::any_of(live.begin(), live.end(), [](const QString &t) {
        return t.startsWith(QLatin1String("the stand-in heard"));
    })) << live.join(u'|').toStdString();
    ASSERT_EQ(typed.size(), 1);
    // These words come from the peer's script and are not in the recorded phrase, so finding them
    // shows that the cloud's final was typed and not the local draft.
    EXPECT_TRUE(typed.first().contains(QLatin1String("stand-in heard every word you said")))
        << typed.first().toStdString();
    EXPECT_EQ(receipt, typed.first()) << "the done receipt shows the peer's final words";
    EXPECT_FALSE(log().contains(QLatin1String("no socket within 800 ms")));
}

// The token comes after the socket wait: the line is written, the second
// hearing is asked for want of a socket, and with that route not deployed
// the draft's words land.
TEST_F(DictationOnDesktop, ATokenLatePastTheSocketWaitLandsTheDraft)
{
    settings->setDictationOutput(Settings::DictationOutput::accurate);
    Standin::Reply late =
        Standin::Reply::json(QJsonObject{{"token", "late"}, {"expiresIn", 60}, {"onDeviceOnly", false}});
    // The reply takes 30 seconds against a socket wait of 800 ms after key-up. A normal hold lasts
    // only until live words show, so the wait runs out long before the token comes.
    late.delayMs = 30'000;
    server.on("POST", QStringLiteral("/v1/operator/stt-token"), late);
    // The second hearing is answered with 404, which leaves the draft as the only source of words.
    service->setTranscribeScript([](const QJsonObject &) { return Standin::Reply::raw(404, QByteArray()); });
    make([&](DictationController::Deps &d) { d.streams = peerStreams(); });
    dictate();

    EXPECT_TRUE(peer->connections().isEmpty());
    EXPECT_TRUE(log().contains(
        QRegularExpression(QStringLiteral("session \\S+ no socket within 800 ms of key-up: on-device this time"))))
        << log().toStdString();
    ASSERT_EQ(typed.size(), 1);
    EXPECT_FALSE(typed.first().trimmed().isEmpty());
    EXPECT_FALSE(typed.first().contains(QLatin1String("stand-in"))) << "the draft's words, not the peer's";
    EXPECT_EQ(receipt, typed.first());
    // The second hearing was asked for exactly once: the 404 is not retried, and the route was not
    // skipped.
    EXPECT_EQ(service->transcribeCalls(), 1);
}

// Offline, a spoken sentence lands with nearly all its words: espeak-ng
// says it into the microphone and the on-device draft is typed.
TEST_F(DictationOnDesktop, OfflineASpokenSentenceIsTypedWithNearlyAllItsWords)
{
    const QString said = QStringLiteral("please send the quarterly report to the whole team before friday");
    // speak() can fail with an ASSERT, which returns only from speak(). This wrapper stops the
    // test too, so it never dictates the default recording in place of the sentence.
    ASSERT_NO_FATAL_FAILURE(speak(said));

    make();
    dictate();
    ASSERT_EQ(typed.size(), 1) << hud.join(u',').toStdString();
    // The sentence has eleven words, so 9 lets the recogniser miss two.
    EXPECT_GE(wordsOf(said, typed.first()), 9) << typed.first().toStdString();
    EXPECT_TRUE(server.requests("POST", "/v1/operator/stt-token").isEmpty()) << "no cloud for Instant";
}

// Accurate, against the service that hears for real: the peer recognises
// what the microphone heard (and so does a second hearing, should the race
// ask for one), and those words are typed.
TEST_F(DictationOnDesktop, TheCloudPassTypesTheWordsThePeerHeard)
{
    QString why;
    const std::shared_ptr<Standin::Hearing> hearing = Standin::Hearing::installed(&why);
    if (!hearing)
        VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
    // The peer and the service share one recogniser, so the words come from the audio whichever of
    // the two answers first.
    peer->hearWith(hearing);
    service->hearWith(hearing);
    const QString said = QStringLiteral("please send the quarterly report to the whole team before friday");
    ASSERT_NO_FATAL_FAILURE(speak(said));
    settings->setDictationOutput(Settings::DictationOutput::accurate);
    make([&](DictationController::Deps &d) { d.streams = peerStreams(); });
    ASSERT_TRUE(controller->policy().cloudPass());
    dictate();

    ASSERT_EQ(peer->connections().size(), 1);
    ASSERT_EQ(typed.size(), 1) << hud.join(u',').toStdString();
    EXPECT_GE(wordsOf(said, typed.first()), 9) << typed.first().toStdString();
    EXPECT_FALSE(typed.first().contains(QLatin1String("stand-in"))) << typed.first().toStdString();
    EXPECT_EQ(receipt, typed.first());
}
