// The cost of one meeting snapshot: without browsers (the sound server's
// clients, the own-process tree, the camera scan) and probing a browser on
// the accessibility bus. Starts its own sound server and desktop.

#include "Features/Meetings/MeetingSensing.h"

#include "DesktopSession.h"
#include "Platform/Accessibility/BrowserWindows.h"
#include "Platform/Audio/MeetingSensors.h"
#include "Platform/Audio/PulseTestServer.h"
#include "Platform/Sim/FakeBrowserWindows.h"
#include "StandInBrowser.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

using namespace Velto;
using namespace Velto::Testing;

namespace {

// A server with one playing client, like a quiet computer.
struct Sound {
    PulseTestServer server;
    std::unique_ptr<ChildProcess> tone;
    bool ok = false;
    Sound()
    {
        ok = server.start().isEmpty();
        if (ok)
            tone = server.playTone(440, 600, PulseTestServer::othersSinkName);
    }
};

Sound &sound()
{
    static Sound s;
    return s;
}

} // namespace

static void BM_Snapshot(benchmark::State &state)
{
    if (!sound().ok) {
        state.SkipWithError("no sound server");
        return;
    }
    Platform::PulseMeetingSensors audio;
    Platform::Sim::FakeBrowserWindows browsers;
    MeetingSensing sensing(audio, Platform::Processes::ProcessTree(), browsers);
    // The own-process tree is cached for 5 s here, as between ticks; the
    // next benchmark pays for it every time.
    const QList<SensedApp> apps{{QStringLiteral("us.zoom.xos"), QStringLiteral("Zoom"), 1, false}};
    for (auto _ : state)
        benchmark::DoNotOptimize(sensing.snapshot(apps, std::nullopt, false, 1));
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

static void BM_SnapshotFreshOwnTree(benchmark::State &state)
{
    if (!sound().ok) {
        state.SkipWithError("no sound server");
        return;
    }
    Platform::PulseMeetingSensors audio;
    Platform::Sim::FakeBrowserWindows browsers;
    auto at = std::chrono::steady_clock::now();
    MeetingSensing sensing(audio, Platform::Processes::ProcessTree(), browsers, [&] { return at; });
    for (auto _ : state) {
        at += std::chrono::seconds(6);
        benchmark::DoNotOptimize(sensing.snapshot({}, std::nullopt, false, 1));
    }
}
BENCHMARK(BM_SnapshotFreshOwnTree)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

static void BM_SnapshotProbingABrowser(benchmark::State &state)
{
    if (!sound().ok) {
        state.SkipWithError("no sound server");
        return;
    }
    static DesktopSession *session = new DesktopSession;
    if (!session->failure().isEmpty()) {
        state.SkipWithError("no desktop session");
        return;
    }
    session->enter();
    setAccessibility(true);
    Platform::Accessibility::AtspiBrowserWindows windows;
    StandInPeer peer(QStringLiteral("https://meet.google.com/abc-defg-hij"));
    if (!peer.ok() || !windows.accessibilityOn()) {
        state.SkipWithError("no accessibility registry");
        return;
    }
    Platform::PulseMeetingSensors audio;
    // A table that knows no process: the stand-in lives in this process.
    MeetingSensing sensing(audio, Platform::Processes::ProcessTree(QStringLiteral("/nonexistent"), 999999), windows);
    const QList<SensedApp> apps{
        {QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"), qint32(::getpid()), true}};
    for (auto _ : state) {
        const MeetingSnapshot s = sensing.snapshot(apps, apps[0].appId, true, 1);
        if (s.rooms.size() != 1)
            state.SkipWithError("no room read");
    }
}
BENCHMARK(BM_SnapshotProbingABrowser)->Unit(benchmark::kMillisecond)->UseRealTime();
