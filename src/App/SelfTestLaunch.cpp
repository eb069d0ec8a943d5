/*
 * Turns launch flags into self-test tasks. For each flag a kit is built that owns the test and its
 * helpers, and a coroutine holds that kit through a shared pointer until the run ends. The
 * dictation flag runs the full script when all it needs is present, and otherwise the plain
 * dictation test. What the kits don't own is borrowed from the parts by raw pointer and must
 * outlive the tasks.
 */
#include "App/SelfTestLaunch.h"

#include "Core/Async/Tasks.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/SelfTest/DictationSelfTest.h"
#include "Features/Dictation/SelfTest/LiveWordsSelfTest.h"
#include "Features/Dictation/SelfTest/SelfTestEditor.h"
#include "Features/Dictation/SelfTest/SelfTestHost.h"
#include "Features/Dictation/SelfTest/SelfTestRig.h"
#include "Features/Dictation/SelfTest/SelfTestScript.h"
#include "Platform/Speech/SpeechSynth.h"
#include "Platform/WebSocket/WebSocket.h"

#include <QtCore/QFileInfo>

#include <memory>

namespace Velto {

namespace {

// Everything one run holds, kept alive by its task.
struct Kit {
    // Members are destroyed in reverse order, so the script and host go before the test, and the
    // test before the speech and log it points to. Keep anything borrowed above its borrower.
    std::unique_ptr<SelfTestLog> log;
    std::unique_ptr<Platform::EspeakSynth> speech;
    std::unique_ptr<DictationSelfTest> test;
    // The dictation script's, when it can run.
    std::unique_ptr<ControllerRig> rig;
    std::unique_ptr<SelfTestEditor> editor;
    std::unique_ptr<ControllerHost> host;
    std::unique_ptr<SelfTestScript> script;
};

std::shared_ptr<Kit> makeKit(const SelfTestParts &parts)
{
    auto kit = std::make_shared<Kit>();
    const QString folder = QFileInfo(parts.files.log()).absolutePath();
    kit->log = std::make_unique<SelfTestLog>(folder + QStringLiteral("/dictation-selftest.log"), parts.dictationLog);
    kit->speech = std::make_unique<Platform::EspeakSynth>();
    DictationSelfTest::Deps deps;
    // The test gets bare pointers to the log and speech, which stay valid because the same kit
    // owns all three.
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

bool scriptCanRun(const SelfTestParts &parts)
{
    // The keys and the draft are not required, so the script still starts when either is null.
    return parts.controller && parts.microphone && parts.clock && parts.dictationLog && parts.settings
           && parts.permissions && parts.typing;
}

QCoro::Task<> runScript(std::shared_ptr<Kit> kit, SelfTestParts parts)
{
    // Both arguments are taken by value, so the coroutine's frame holds its own copies. References
    // could dangle once launchSelfTests() has returned while this is suspended.
    if (!scriptCanRun(parts)) {
        co_await kit->test->run();
        co_return;
    }
    kit->rig = std::make_unique<ControllerRig>(*parts.controller, *parts.microphone);
    SelfTestEditor::Options editor;
    // Capturing the bare log pointer is enough, as the kit destroys the editor before the log.
    editor.log = [log = kit->log.get()](const QString &line) { log->log(line); };
    kit->editor = std::make_unique<SelfTestEditor>(std::move(editor));
    kit->host = std::make_unique<ControllerHost>(ControllerHost::Parts{
        kit->test.get(), kit->rig.get(), parts.controller, parts.microphone, parts.draft, parts.settings,
        parts.permissions, parts.typing, parts.keys, parts.clock, parts.dictationLog, kit->editor.get()});
    kit->script =
        std::make_unique<SelfTestScript>(SelfTestScript::Deps{kit->host.get(), kit->test.get(), parts.clock, {}});
    co_await kit->script->run();
}

QCoro::Task<> dumpWindows(std::shared_ptr<Kit> kit)
{
    co_await kit->test->dumpWindows();
}

// The live-words test with what it holds, kept alive by its task.
struct LiveKit {
    // The order matters here too: the test goes first, before the sockets, speech and log it uses.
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
    // Sockets are made only when the caller gave none. The kit owns them because the test's
    // dependencies hold just a pointer.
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
    // This refers into `parts`, which is why the parts are copied into the tasks below and not
    // moved. The flags are checked independently, so one launch can start several tasks, each with
    // its own kit. The live-words test is skipped without a clock.
    const QStringList &arguments = parts.arguments;
    if (arguments.contains(QStringLiteral("--dictation-selftest")))
        spawn(runScript(makeKit(parts), parts));
    if (arguments.contains(QStringLiteral("--live-words-selftest")) && parts.clock)
        spawn(runLiveWords(makeLiveKit(parts)));
    if (arguments.contains(QStringLiteral("--dump-windows")))
        spawn(dumpWindows(makeKit(parts)));
}

} // namespace Velto
