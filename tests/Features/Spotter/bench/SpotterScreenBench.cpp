// SpotterScreen::readFrontWindow() against a Qt window of 2,000 labels over
// the real accessibility bus: the read lies between a question and its
// request.

#include "DesktopSession.h"

#include "Features/Spotter/SpotterScreen.h"
#include "Platform/Accessibility/AtspiDesktop.h"
#include "Support/RunTask.h"

#include <benchmark/benchmark.h>

#include <QtWidgets/QApplication>

namespace {

// A registered benchmark function receives only its state, so main hands it the reader through
// this pointer. It points at a local of main and must be set before the benchmarks run.
Velto::SpotterScreen *screen = nullptr;

void BM_ReadFrontWindow(benchmark::State &state)
{
    for (auto _ : state) {
        // The timed span covers the whole coroutine, driven to its end by runTask with a limit of
        // 30 seconds.
        const auto read = Velto::Testing::runTask(screen->readFrontWindow(), std::chrono::seconds(30));
        if (!read)
            state.SkipWithError("the window was not read");
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_ReadFrontWindow)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    Velto::Testing::DesktopSession session;
    if (!session.failure().isEmpty()) {
        qWarning("%s", qPrintable(session.failure()));
        return 1;
    }
    session.enter();
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto qt = session.startQtFixture({QStringLiteral("--columns"), QStringLiteral("--labels"), QStringLiteral("1994")});
    if (!qt || !qt->ok())
        return 1;
    Velto::Platform::Accessibility::StatusSwitches().setEnabled(true);
    Velto::Platform::Accessibility::AtspiDesktop desktop;
    Velto::SpotterScreen spotterScreen(desktop, desktop.ownPid(), nullptr);
    screen = &spotterScreen;
    // The result of this wait is not looked at. If no read succeeds in time, the check on the
    // pieces below decides whether the run goes on.
    Velto::Testing::waitUntil([&] { return Velto::Testing::runTask(spotterScreen.readFrontWindow()).has_value(); },
                              std::chrono::seconds(15));
    // The whole window is walked, though only its first 6,000 characters
    // are kept.
    const auto front = spotterScreen.frontWindow();
    // Without a front window this is nullopt, so one check covers both failures. It passes only
    // with exactly 2,000 texts, six more than the 1994 passed to the fixture.
    const auto pieces = front ? desktop.texts(front->window) : std::nullopt;
    if (!pieces || pieces->size() != 2000) {
        qWarning("the fixture's 2,000 labels were not all read");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
