// The live-words column drawn offscreen (software scene graph) over a
// generated two-hour stream of turns, one every 5 s from the two sides in
// turn: the main thread's time per turn, from its message to the frame that
// shows it, with 100, 400, 800 and 1,440 turns (two hours) already in the
// list, which follows its end. Run by hand:
//   QT_QPA_PLATFORM=offscreen build/tests/Features/Capture/bench/velto_column_scene_bench

#include "Features/Capture/CaptureStore.h"
#include "Features/Capture/LiveWords.h"

#include "Design/QuickScene.h"
#include "Support/Frames.h"

#include <benchmark/benchmark.h>

#include <ctime>

using namespace Velto;

namespace {

QString turnJson(int order, const QString &text)
{
    return QStringLiteral(R"({"type":"Turn","turn_order":%1,"transcript":"%2","end_of_turn":true})")
        .arg(order)
        .arg(text);
}

double threadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void PerTurn(benchmark::State &state)
{
    CaptureStore store;
    Testing::QuickScene scene;
    if (!scene.load("import QtQuick\nimport Velto.Capture\nColumnView {}\n", {330, 760})) {
        state.SkipWithError("the column did not load");
        return;
    }
    scene.root()->setProperty("capture", QVariant::fromValue<QObject *>(&store));
    const QString line = QStringLiteral("so that is roughly what we agreed on for the next quarter of the plan");
    int turn = 0;
    const auto add = [&] {
        LiveWords *side = turn % 2 ? store.othersWords() : store.words();
        side->handle(turnJson(turn / 2, line));
        ++turn;
    };
    while (turn < state.range(0))
        add();
    Testing::nextFrame(scene.window());
    for (auto _ : state) {
        const double before = threadSeconds();
        add();
        Testing::nextFrame(scene.window());
        state.SetIterationTime(threadSeconds() - before);
    }
    state.counters["turns"] = double(turn);
}

} // namespace

BENCHMARK(PerTurn)->Arg(100)->Arg(400)->Arg(800)->Arg(1440)->Iterations(30)->UseManualTime()->Unit(
    benchmark::kMillisecond);
