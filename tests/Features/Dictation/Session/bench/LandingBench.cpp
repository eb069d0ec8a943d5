// The controller's own work on a landing, from the draft to the inserter's
// insert being called (formatting, field guard, path, history line
// scheduled), with doubles that answer at once.
// Run by hand: velto_landing_bench [--benchmark_filter=...]

#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Session/DictationController.h"
#include "Features/Dictation/Session/LandingRules.h"
#include "../ScriptedTyping.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/FakeKeySource.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/Sim/SimServices.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>

#include <chrono>

using namespace Velto;
using Clock = std::chrono::steady_clock;

namespace {

// Times one landing repeatedly on a single controller. The controller, its log and its doubles are
// built once outside the loop, so their cost stays out of the figures; each iteration gets a fresh
// session around the same field and draft. With markup set, the session carries the markup flag
// into land, and nothing else differs between the two benchmarks.
void landing(benchmark::State &state, bool markup)
{
    QTemporaryDir dir;
    auto services = Platform::Sim::makeServices(dir.path());
    Platform::Sim::FakeKeySource keys;
    Platform::Sim::SimAutostart autostart;
    Settings settings(services.defaults.get(), &autostart);
    settings.setDictationOutput(Settings::DictationOutput::instant);
    DictationController::Deps deps{DictationFiles(Platform::Paths::under(dir.path()), dir.filePath("Dictation"))};
    DictationLog log(dir.filePath("dictation.log"));
    deps.log = &log;
    deps.clock = Platform::Sim::fakeClock(services);
    deps.keys = &keys;
    deps.defaults = services.defaults.get();
    Clock::time_point called;
    int calls = 0;
    Testing::ScriptedTyping typing;
    deps.typing = &typing;
    // The clock is read before anything else here, so building the answer does not count towards
    // the landing. The body never suspends, which means land gets its result without going back to
    // the event loop.
    typing.onInsert = [&](QString, FocusTarget target, std::optional<RichPaste>) -> QCoro::Task<InsertResult> {
        called = Clock::now();
        ++calls;
        co_return InsertResult{InsertOutcome::Failed{QStringLiteral("bench")}, target, std::nullopt};
    };
    const auto built = assembleDictation(std::move(deps), &settings, nullptr);
    DictationController &controller = *built;
    FocusTarget target;
    target.app = AppInfo{QStringLiteral("Text Editor"), QStringLiteral("org.gnome.TextEditor"), 42};
    target.appClass = AppClass::native;
    target.hasField = true;
    target.readable = true;
    target.before = QStringLiteral("Notes for the meeting on Tuesday.");
    const DraftResult draft{QStringLiteral("so the plan for next week is to ship the landing first and then "
                                           "look at the pictures after the words comma and the trace line period"),
                            {}};
    for (auto _ : state) {
        // A session is changed by its landing, so it cannot be reused; target, surface and markup
        // are filled in by hand because no key press or focus read has run here.
        auto s = std::make_shared<DictationController::Session>(1, QStringLiteral("1-abcdef"),
                                                                QDateTime::currentDateTimeUtc());
        s->target = target;
        s->surface = LandingRules::surface(target);
        s->markup = markup;
        // Nothing pumps events between the call to land and the check below, so insert must have
        // run inside the call itself. Without this check a landing that suspended earlier would be
        // timed with the value of called left by the previous iteration.
        const int before = calls;
        const Clock::time_point start = Clock::now();
        // The session is not the live one, so land stops once insert answers.
        auto task = controller.landing()->land(s, draft, QFuture<std::optional<CloudResult>>(), 4200);
        if (calls != before + 1) {
            state.SkipWithError("insert was not called at once");
            break;
        }
        // The span ends at the insert's entry, not at land's return, and is given in seconds as
        // the library expects.
        state.SetIterationTime(std::chrono::duration<double>(called - start).count());
        // The pause keeps the event loop's work out of the CPU column; the manual time is already
        // fixed by now.
        state.PauseTiming();
        QCoreApplication::processEvents(); // the history lines go to their file
        state.ResumeTiming();
    }
}

void BM_DraftToInsert(benchmark::State &state)
{
    landing(state, false);
}
void BM_DraftToInsertWithMarkup(benchmark::State &state)
{
    landing(state, true);
}

} // namespace

// With manual time the report uses the spans passed to SetIterationTime and not the length of the
// whole loop body.
BENCHMARK(BM_DraftToInsert)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DraftToInsertWithMarkup)->UseManualTime()->Unit(benchmark::kMicrosecond);
