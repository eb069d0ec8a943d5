#include "App/SelfTestLaunch.h"

#include "Core/Async/Tasks.h"
#include "Features/Capture/LiveWordsSelfTest.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/SelfTest/DictationSelfTest.h"
#include "Features/Dictation/SelfTest/SelfTestRig.h"
#include "Platform/Speech/SpeechSynth.h"
#include "Platform/WebSocket/WebSocket.h"

#include <QtCore/QFileInfo>

#include <memory>

namespace Velto {

namespace {

// Everything one run holds, kept alive by its task.
struct Kit {
    std::unique_ptr<SelfTestLog> log;
    std::unique_ptr<Platform::EspeakSynth> speech;
    std::unique_ptr<DictationSelfTest> test;
};

std::shared_ptr<Kit> makeKit(const SelfTestParts &parts)
{
    auto kit = std::make_shared<Kit>();
    const QString folder = QFileInfo(parts.files.log()).absolutePath();
    kit->log = std::make_unique<SelfTestLog>(folder + QStringLiteral("/dictation-selftest.log"), parts.dictationLog);
    kit->speech = std::make_unique<Platform::EspeakSynth>();
    DictationSelfTest::Deps deps;
    deps.log = kit->log.get();
    deps.clock = parts.clock;
    deps.dictationRoot = parts.files.root();
    deps.dictationLog = parts.dictationLog;
    deps.speech = kit->speech.get();
    deps.keys = parts.keys;
    deps.screens = parts.screens;
    deps.windows = [] { return Platform::ownWindows(); };
    deps.arguments = parts.arguments;
    deps.quit = parts.quit;
    kit->test = std::make_unique<DictationSelfTest>(std::move(deps));
    return kit;
}

QCoro::Task<> runScript(std::shared_ptr<Kit> kit)
{
    co_await kit->test->run();
}

QCoro::Task<> dumpWindows(std::shared_ptr<Kit> kit)
{
    co_await kit->test->dumpWindows();
}

// The live-words test with what it holds, kept alive by its task.
struct LiveKit {
    std::unique_ptr<SelfTestLog> log;
    std::unique_ptr<Platform::EspeakSynth> speech;
    std::unique_ptr<Platform::SystemWebSockets> sockets;
    std::unique_ptr<LiveWordsSelfTest> test;
};

std::shared_ptr<LiveKit> makeLiveKit(const SelfTestParts &parts)
{
    auto kit = std::make_shared<LiveKit>();
    kit->log = std::make_unique<SelfTestLog>(LiveWordsSelfTest::logFile(parts.files), parts.dictationLog,
                                             LiveWordsSelfTest::copyPrefix());
    kit->speech = std::make_unique<Platform::EspeakSynth>();
    LiveWordsSelfTest::Deps deps;
    deps.log = kit->log.get();
    deps.clock = parts.clock;
    deps.signedIn = parts.signedIn;
    deps.speech = kit->speech.get();
    deps.words = parts.liveWords;
    if (!deps.words.sockets) {
        kit->sockets = std::make_unique<Platform::SystemWebSockets>();
        deps.words.sockets = kit->sockets.get();
    }
    deps.arguments = parts.arguments;
    deps.quit = parts.quit;
    kit->test = std::make_unique<LiveWordsSelfTest>(std::move(deps));
    return kit;
}

QCoro::Task<> runLiveWords(std::shared_ptr<LiveKit> kit)
{
    co_await kit->test->run();
}

} // namespace

void launchSelfTests(SelfTestParts parts)
{
    const QStringList &arguments = parts.arguments;
    if (arguments.contains(QStringLiteral("--dictation-selftest")))
        spawn(runScript(makeKit(parts)));
    if (arguments.contains(QStringLiteral("--live-words-selftest")) && parts.clock)
        spawn(runLiveWords(makeLiveKit(parts)));
    if (arguments.contains(QStringLiteral("--dump-windows")))
        spawn(dumpWindows(makeKit(parts)));
}

} // namespace Velto
