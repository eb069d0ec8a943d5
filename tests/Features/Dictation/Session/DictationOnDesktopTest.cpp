// A whole dictation on real parts: a private X display whose Right Alt is
// held through XTest, a private sound server playing a recorded phrase into
// the microphone, pocketsphinx drafting it, and the stand-in as the service.

#include "Auth/SessionStore.h"
#include "Backend/Backend.h"
#include "DictationService.h"
#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Keys/KeySensor.h"
#include "Features/Dictation/Mic/DictationMic.h"
#include "Features/Dictation/Session/DictationController.h"
#include "Features/Dictation/Speech/LocalDraft.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Audio/PulseCapture.h"
#include "Platform/Audio/PulseTestServer.h"
#include "Platform/Keys/X11KeySource.h"
#include "Platform/Sim/MemoryKeychain.h"
#include "Platform/Sim/SimAudio.h"
#include "Platform/Sim/SimLoginItem.h"
#include "Platform/Sim/SimServices.h"
#include "Platform/Speech/PocketsphinxRecognizer.h"
#include "StandinServer.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace Velto::Testing;
using namespace std::chrono_literals;

namespace {
constexpr quint32 xkAltR = 0xffea;
// "go forward ten meters", 16 kHz 16-bit mono, from pocketsphinx-testdata.
const QString kPhrase = QStringLiteral("/usr/share/pocketsphinx/test/data/goforward.raw");
} // namespace

TEST(DictationOnDesktop, HoldingRightAltWhileAPhrasePlaysDraftsItsWords)
{
    XvfbDisplay xvfb;
    if (!xvfb.ok())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("Xvfb is not available");
    XClient typist(xvfb.name());
    if (!typist.ok())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("no XTest on the virtual display");
    PulseTestServer pulse;
    if (const QString why = pulse.start(); !why.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
    Platform::PocketsphinxRecognizer recognizer;
    if (!recognizer.modelInstalled())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("the pocketsphinx-en-us model is not installed");
    QFile phraseFile(kPhrase);
    if (!phraseFile.open(QIODevice::ReadOnly))
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("pocketsphinx-testdata is not installed");
    const QByteArray phrase = phraseFile.readAll();

    QTemporaryDir dir;
    Standin::StandinServer server;
    ASSERT_NE(server.start(), 0);
    Backend::setBaseUrls(server.baseUrl(), server.baseUrl());
    auto service = Standin::installDictation(server, Standin::bearerToken("tok"));
    server.on("GET", QStringLiteral("/v1/users/me"),
              Standin::Reply::json(QJsonObject{{"id", "u1"}, {"email", "u1@example.com"}, {"onboarded", true}}));
    auto services = Platform::Sim::makeServices(dir.path());
    const QString logFile = dir.filePath("dictation.log");
    DictationLog::setFile(logFile);
    Platform::Sim::SimLoginItem loginItem;
    Settings settings(services.defaults.get(), &loginItem);
    settings.setDictationKey(DictationKey::rightOption);
    settings.setDictationOutput(Settings::DictationOutput::instant);
    settings.setSounds(false);
    const APIClient api(services.http.get(), services.keychain.get());
    SessionStore session(api, *services.keychain, *services.urlOpener, *services.random, *services.clock,
                         services.linkScheme.get());
    Platform::Sim::memoryKeychain(services)->item = QByteArray("tok");
    runTask(session.restore());
    ASSERT_EQ(session.state(), SessionStore::State::SignedIn);

    Platform::SystemClock clock;
    Platform::Keys::PostedKeys posted{clock};
    Platform::Keys::X11KeySource keys(posted, {xvfb.name()});
    Platform::PulseCaptureBackend capture;
    Platform::PulseInputReader reader;
    Platform::DesktopMicPermission permission;
    Platform::Sim::SimSleepWatch sleepWatch;
    DictationMic mic({&capture, &reader, &permission, &sleepWatch, &clock});
    LocalDraft draft(&recognizer, clock, LocalDraft::Options{false, [] { return QStringLiteral("en_US"); }});

    DictationController::Deps deps{DictationFiles(Platform::Paths::under(dir.path()), dir.filePath("Dictation"))};
    deps.clock = &clock;
    deps.keys = &keys;
    deps.defaults = services.defaults.get();
    deps.api = api;
    deps.draft = &draft;
    deps.microphone = &mic;
    // Typing into a real field is the inserter's own desktop test; here the
    // words are taken as typed so the session's road ends in "done".
    QStringList typed;
    deps.insert = [&typed](QString text, FocusTarget target, std::optional<RichPaste>) -> QCoro::Task<InsertResult> {
        typed << text;
        co_return InsertResult{InsertOutcome::Landed{InsertMethod::ax, true}, target, text};
    };
    DictationController controller(std::move(deps), &settings, nullptr, &session);
    QStringList hud;
    bool heardLive = false;
    QObject::connect(controller.widget(), &DictationWidget::stateChanged, &controller, [&] {
        const QString name = controller.widget()->stateName();
        if (hud.isEmpty() || hud.last() != name)
            hud << name;
        if (const auto *l = controller.widget()->state().as<WidgetState::Listening>(); l && !l->info.liveText.isEmpty())
            heardLive = true;
    });
    QSignalSpy synced(&controller, &DictationController::startupSyncDone);
    controller.start();
    ASSERT_TRUE(synced.count() || synced.wait(10000));
    ASSERT_TRUE(controller.sensor()->holdMode());
    ASSERT_TRUE(waitUntil([&] { return draft.isReady(); }, 20s)) << "the recogniser loads";
    ASSERT_FALSE(controller.cloudPass()) << "Instant with a draft stays on this computer";

    typist.key(xkAltR, true);
    ASSERT_TRUE(waitUntil([&] { return controller.phase() == DictationController::Phase::listening; }, 5s))
        << hud.join(u',').toStdString() << " machine " << int(controller.machine().phase);
    ChildProcess player;
    ASSERT_TRUE(player.start(QStringLiteral("pacat"),
                             {QStringLiteral("--playback"), QStringLiteral("--raw"),
                              QStringLiteral("--device=%1").arg(QLatin1String(PulseTestServer::sinkName)),
                              QStringLiteral("--format=s16le"), QStringLiteral("--rate=16000"),
                              QStringLiteral("--channels=1")},
                             {{QStringLiteral("PULSE_SERVER"), pulse.address()}}, phrase + QByteArray(32000, '\0')));
    ASSERT_TRUE(waitUntil([&] { return !player.running(); }, 15s));
    waitUntil([&] { return heardLive; }, 3s);
    typist.key(xkAltR, false);
    ASSERT_TRUE(waitUntil([&] { return controller.phase() == DictationController::Phase::done
                                       || controller.widget()->stateName() == QLatin1String("empty"); },
                          20s));

    EXPECT_TRUE(heardLive) << "live words showed while listening";
    EXPECT_EQ(hud.mid(hud.indexOf("armed")), (QStringList{"armed", "listening", "finishing", "drafted", "done"}));
    ASSERT_TRUE(controller.lastResult());
    EXPECT_FALSE(controller.lastResult()->text.trimmed().isEmpty());
    ASSERT_EQ(typed.size(), 1);
    EXPECT_FALSE(typed.first().trimmed().isEmpty());
    EXPECT_TRUE(server.requests("POST", "/v1/operator/stt-token").isEmpty()) << "no cloud for Instant";
    DictationLog::flush();
    QFile f(logFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(log.contains(QRegularExpression(QStringLiteral("session \\S+ prepare$"),
                                                QRegularExpression::MultilineOption)))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QRegularExpression(QStringLiteral("session \\S+ listen locked=false app=\\S+ input="))));
    EXPECT_TRUE(log.contains(QRegularExpression(QStringLiteral("session \\S+ finish live=[1-9]"))));
    EXPECT_FALSE(log.contains(controller.lastResult()->text)) << "the log never holds the words";
    controller.stop();
}
