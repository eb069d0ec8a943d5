// Key-up to typed text on the type-once path (Accurate output) against the
// stand-in's speech peer over loopback, which gives its final 300 ms after
// the forced end of the turn. Real time throughout; the key source, the
// microphone, the draft recogniser and the inserter are doubles.
//
// Reported per run: key-up to the inserter's call; over the runs p50 and
// p95, and the controller's share: the time it spent besides waiting on the
// peer (key-up to ForceEndpoint at the peer, plus the final's sending to
// the inserter's call). Key-up to ForceEndpoint holds the microphone's
// 280 ms tail after key-up (the last syllable still reaches the stream), so
// the floor of the whole is that tail plus the peer's 300 ms. The CPU
// column is the process's CPU time per dictation, peer included.
// Run by hand: velto_type_once_bench [--benchmark_filter=...]

#include "Auth/SessionStore.h"
#include "Backend/APIClient.h"
#include "Backend/Backend.h"
#include "DictationService.h"
#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Keys/KeySensor.h"
#include "Features/Dictation/Mic/DictationMic.h"
#include "Features/Dictation/Cloud/StreamOpener.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Session/DictationController.h"
#include "../ScriptedTyping.h"
#include "Features/Dictation/Session/SpokenWords.h"
#include "Features/Dictation/Speech/LocalDraft.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Clock.h"
#include "Platform/Sim/FakeKeySource.h"
#include "Platform/Sim/MemoryKeychain.h"
#include "Platform/Sim/ScriptedSpeech.h"
#include "Platform/Sim/SimAudio.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/Sim/SimServices.h"
#include "Platform/WebSocket/WebSocket.h"
#include "SpeechPeer.h"
#include "StandinServer.h"
#include "Support/FixedWarmth.h"
#include "Support/RunTask.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace Velto;
using Steady = std::chrono::steady_clock;

namespace {

// Handed to the peer as a cue below. It is part of each total but not of the controller's share.
constexpr int finalDelayMs = 300;
constexpr int runs = 20;
const QString forceEndpoint = QStringLiteral(R"({"type":"ForceEndpoint"})");

double ms(Steady::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Picks the value at the nearest rank, without interpolating. For 20 values p50 gives 0.5 * 19 +
// 0.5 = 10, the eleventh smallest, and p95 gives 18.55, cut to index 18, the second largest. The
// vector is taken by value, so sorting leaves the caller's order alone, and an empty one gives 0.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// Runs whole dictations through one controller: key down, a second of loud samples, key up, then a
// wait for the inserter's call. Four time points per run (key-up, force, final, typed) are turned
// into the totals and shares. The server, the speech peer and the controller live for the whole
// benchmark, so state from one run has to be reset or waited out before the next.
void BM_KeyUpToTypedOnce(benchmark::State &state)
{
    QTemporaryDir dir;
    Standin::StandinServer server;
    if (server.start() == 0) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    auto service = Standin::installDictation(server, Standin::bearerToken("tok"));
    server.on("GET", QStringLiteral("/v1/users/me"),
              Standin::Reply::json(QJsonObject{{"id", "u1"}, {"email", "u1@example.com"}, {"onboarded", true}}));
    Standin::SpeechPeer peer([service](const QString &token) { return service->isSpeechToken(token); });
    if (peer.start() == 0) {
        state.SkipWithError("the speech peer did not start");
        return;
    }
    Standin::SpeechPeer::Cues cues;
    cues.finalDelayMs = finalDelayMs;
    peer.setCues(cues);

    auto services = Platform::Sim::makeServices(dir.path());
    Platform::SystemClock clock;
    Platform::Sim::SimAutostart autostart;
    Settings settings(services.defaults.get(), &autostart);
    settings.setDictationKey(DictationKey::rightAlt);
    settings.setDictationOutput(Settings::DictationOutput::accurate);
    settings.setSounds(false);
    SessionStore session(
        APIClient(Backend::BaseUrls::at(server.baseUrl()), services.http.get(), services.keychain.get()),
        *services.keychain, *services.urlOpener, *services.random, *services.clock, services.linkScheme.get());
    Platform::Sim::memoryKeychain(services)->item = QByteArray("tok");
    Testing::runTask(session.restore());

    Platform::Sim::FakeKeySource keys;
    Platform::Sim::SimCaptureBackend capture;
    Platform::Sim::SimInputReader reader;
    Platform::Sim::SimMicPermission permission;
    Platform::Sim::SimSleepWatch sleepWatch;
    Testing::FixedWarmth warmth;
    DictationLog log(dir.filePath("dictation.log"));
    DictationMic mic(DictationMic::Hardware{&capture, &reader, &permission, &sleepWatch, &clock}, log);
    Platform::Sim::ScriptedRecognizer recognizer(clock);
    const QString said = QStringLiteral("ship the landing first");
    // The draft recogniser is scripted with the words of a fixed sentence, whatever samples it is
    // fed. The loop below waits for live text before it lets the key go.
    recognizer.setUp = [said](Platform::Sim::ScriptedDecoder &d) { Testing::scriptWords(d, said); };
    LocalDraft draft(&recognizer, clock, log, LocalDraft::Options{false, [] { return QStringLiteral("en_US"); }});

    FocusTarget focus;
    focus.app = AppInfo{QStringLiteral("Text Editor"), QStringLiteral("org.gnome.TextEditor"), 42};
    focus.hasField = true;
    focus.readable = true;
    focus.before = QStringLiteral("Notes for the meeting on Tuesday.");

    // Empty until insert is called in the current run, so the wait after key-up can use it as its
    // signal and the check after that can tell a timeout from a result.
    std::optional<Steady::time_point> typedAt;
    QString typed;
    DictationController::Deps deps{DictationFiles(Platform::Paths::under(dir.path()), dir.filePath("Dictation"))};
    deps.log = &log;
    deps.clock = &clock;
    deps.keys = &keys;
    deps.defaults = services.defaults.get();
    deps.api = APIClient(Backend::BaseUrls::at(server.baseUrl()), services.http.get(), services.keychain.get());
    deps.warmth = &warmth;
    deps.draft = &draft;
    deps.microphone = &mic;
    deps.capabilitiesLine = QStringLiteral("Linux bench");
    // The focus is the fixed field of the run.
    struct FixedFocus : FocusReader {
        const FocusTarget &target;
        explicit FixedFocus(const FocusTarget &t) : target(t) {}
        QCoro::Task<FocusTarget> read() override { co_return target; }
    } fixedFocus(focus);
    deps.focus = &fixedFocus;
    Testing::ScriptedTyping typing;
    deps.typing = &typing;
    // The time is taken on entry, before the text is copied or the answer built. It reports a
    // successful landing, with the text it was given as the text that landed.
    typing.onInsert = [&](QString text, FocusTarget target, std::optional<RichPaste>) -> QCoro::Task<InsertResult> {
        typedAt = Steady::now();
        typed = text;
        co_return InsertResult{InsertOutcome::Landed{InsertMethod::accessible, true}, target, text};
    };
    deps.streams = std::make_shared<Cloud::SocketStreams>(std::make_shared<Platform::SystemWebSockets>(), clock,
                                                          peer.url(),
                                                          [log = &log](const QString &l) { log->append(l); });
    const auto built = assembleDictation(std::move(deps), &settings, &session);
    DictationController &controller = *built;

    std::optional<Steady::time_point> forcedAt, finalAt;
    // Looks at the newest connection only and keeps the first moment the forced end was seen in a
    // run, so later changes at the peer do not move it.
    QObject::connect(&peer, &Standin::SpeechPeer::changed, &controller, [&] {
        if (!forcedAt && !peer.connections().isEmpty() && peer.connections().last().texts.contains(forceEndpoint))
            forcedAt = Steady::now();
    });
    // A final counts only once the end of the turn has been forced, and only the first one counts.
    // The match is on the exact text of the message, without spaces around the colon.
    QObject::connect(&peer, &Standin::SpeechPeer::textSent, &controller, [&](int, const QString &text) {
        if (forcedAt && !finalAt && text.contains(QLatin1String("\"end_of_turn\":true")))
            finalAt = Steady::now();
    });

    std::vector<double> totals, shares, toForce, afterFinal;
    for (auto _ : state) {
        // Everything up to the key-up is preparation: opening the session, the spoken second and
        // the wait for the stream stay outside the timed part.
        state.PauseTiming();
        typedAt.reset();
        forcedAt.reset();
        finalAt.reset();
        // Connections of earlier runs stay in the peer's list, so the count before key-down is
        // what tells this run's connection from an old one.
        const qsizetype connections = peer.connections().size();
        controller.handle(SensorSignal::key(KeyEdge::down));
        if (!Testing::waitUntil([&] { return controller.phase() == DictationController::Phase::listening; })) {
            state.SkipWithError("the session never listened");
            break;
        }
        // One second of speech, in 100 ms pieces as a sound server paces it.
        const Steady::time_point spoke = Steady::now();
        for (int piece = 1; piece <= 10; ++piece) {
            capture.engine()->pushSamples(Testing::loud(1600));
            // Each piece is due relative to the start and not to the piece before, so a late one
            // does not push back the rest: the third is due 300 ms after the start even if the
            // second took 230. A piece of 1600 samples is 100 ms at 16 kHz.
            Testing::waitUntil([&] { return Steady::now() - spoke >= std::chrono::milliseconds(100 * piece); });
        }
        // Letting go of the key before the stream is up would measure another course of events. So
        // the run waits for a new connection, ten frames at the peer and some live text in the
        // session.
        const bool streaming = Testing::waitUntil([&] {
            return peer.connections().size() > connections && peer.connections().last().frames.size() >= 10
                   && !controller.session()->liveText.isEmpty();
        });
        if (!streaming) {
            fprintf(stderr, "connections %d frames %d live '%s'\n", int(peer.connections().size()),
                    peer.connections().isEmpty() ? -1 : int(peer.connections().last().frames.size()),
                    qPrintable(controller.session()->liveText));
            state.SkipWithError("the stream never reached the peer");
            break;
        }
        // Taken while the key is still down, so that the checks and the wait for the end below
        // refer to this run's session.
        const auto s = controller.session();
        state.ResumeTiming();
        // Read before the key signal is handled, so whatever the controller does inside handle
        // counts towards the total.
        const Steady::time_point keyUp = Steady::now();
        controller.handle(SensorSignal::key(KeyEdge::up));
        Testing::waitUntil([&] { return typedAt.has_value(); }, std::chrono::seconds(10));
        state.PauseTiming();
        // A total is kept only if each time point was reached, the session took the type-once path
        // and the cloud stream's text won. One run that fails this ends the benchmark with an
        // error, so figures of different paths are never mixed.
        if (!typedAt || !forcedAt || !finalAt || s->path != DictationPath::typeOnce || !s->stt
            || s->stt->winner != QLatin1String("assembly")) {
            state.SkipWithError("the stream's final was not typed once");
            break;
        }
        const double total = ms(*typedAt - keyUp);
        totals.push_back(total);
        // Leaves out the stretch between the force and the final, when the controller waits for
        // the peer. If the force comes 285 ms after key-up, the final at 590 and the insert at
        // 592, the total is 592 and the share is 285 + 2 = 287.
        shares.push_back(ms(*forcedAt - keyUp) + ms(*typedAt - *finalAt));
        toForce.push_back(ms(*forcedAt - keyUp));
        afterFinal.push_back(ms(*typedAt - *finalAt));
        // The total is in milliseconds, while the library takes seconds.
        state.SetIterationTime(total / 1000.0);
        // The next key-down should meet a controller that has finished with this session, so the
        // run waits for the session to conclude and the phase to return to idle. Timing is paused
        // meanwhile.
        Testing::waitUntil([&] { return s->concluded; });
        Testing::waitUntil([&] { return controller.phase() == DictationController::Phase::idle; },
                           std::chrono::seconds(8));
        state.ResumeTiming();
    }
    // The percentiles are taken over the runs completed so far; with none completed, each counter
    // is 0.
    state.counters["p50_ms"] = percentile(totals, 0.50);
    state.counters["p95_ms"] = percentile(totals, 0.95);
    state.counters["controller_p50_ms"] = percentile(shares, 0.50);
    state.counters["controller_p95_ms"] = percentile(shares, 0.95);
    state.counters["to_force_p50_ms"] = percentile(toForce, 0.50);
    state.counters["after_final_p50_ms"] = percentile(afterFinal, 0.50);
}

} // namespace

// The iteration count is fixed because each run takes seconds of real time and the percentiles
// need a known number of samples.
BENCHMARK(BM_KeyUpToTypedOnce)->Iterations(runs)->UseManualTime()->Unit(benchmark::kMillisecond);
