// FocusProbe::read() against the Qt fixture over the real accessibility
// bus: the read lies between key-down and listening.

#include "DesktopSession.h"

#include "Features/Dictation/Focus/AccessibilityWake.h"
#include "Features/Dictation/Focus/FocusProbe.h"
#include "Platform/Accessibility/AtspiDesktop.h"
#include "Platform/Sim/FakeClock.h"
#include "Support/RunTask.h"

#include <benchmark/benchmark.h>

#include <QtWidgets/QApplication>

namespace {

// Set in main() before the benchmarks run and pointing at a local there, because a registered
// benchmark function receives nothing but its state.
Velto::FocusProbe *probe = nullptr;

void BM_FocusRead(benchmark::State &state)
{
    for (auto _ : state) {
        const Velto::FocusTarget target = Velto::Testing::runTask(probe->read());
        benchmark::DoNotOptimize(target.before);
        // A read that found no text would time the wrong path, so it turns the run into an error
        // instead of a result.
        if (!target.before)
            state.SkipWithError("the fixture's field was not read");
    }
}
BENCHMARK(BM_FocusRead)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Velto::Testing::DesktopSession session;
    if (!session.failure().isEmpty()) {
        qWarning("%s", qPrintable(session.failure()));
        return 1;
    }
    session.enter();
    auto qt = session.startQtFixture();
    if (!qt || !qt->ok())
        return 1;
    // The doubled backslash sends the escape as text, and the fixture turns it into the emoji. The
    // whole command stays well below the fixture's 4096-byte line buffer.
    qt->command(QStringLiteral("text multi ") + QString(2000, u'x') + QStringLiteral(" tail \\U0001F600 words"));
    qt->command(QStringLiteral("focus multi"));
    Velto::Platform::Accessibility::AtspiDesktop desktop;
    Velto::Platform::Accessibility::StatusSwitches switches;
    Velto::Platform::Sim::FakeClock clock;
    Velto::AccessibilityWake wake(switches, clock, desktop.ownPid());
    Velto::FocusProbe focusProbe(desktop, &wake);
    probe = &focusProbe;
    // Waits up to 15 seconds for a first successful read, so start-up is not measured. The result
    // is not checked here: the benchmark itself reports a field that stays unread.
    Velto::Testing::waitUntil([&] { return Velto::Testing::runTask(focusProbe.read()).before.has_value(); },
                              std::chrono::seconds(15));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
