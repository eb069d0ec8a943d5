// One turn message against a two-hour call: 3,000 finished lines on the
// microphone side. Each message rebuilds `partial` from the open turns, and
// the column then reads the store's merged list. And a whole call turn by
// turn: each turn's partial messages and its final, reported per turn, which
// must not grow with the turns before it.

#include "Features/Capture/LiveWords.h"
#include "Features/Capture/Turn.h"
#include "Support/SpeechTurns.h"

#include <benchmark/benchmark.h>

using namespace Velto;

namespace {

using Testing::turnJson;

void OneMessageAgainst3000Lines(benchmark::State &state)
{
    LiveWords you(Turn::Who::you);
    LiveWords other(Turn::Who::other, QStringLiteral("Others"));
    qint64 now = 0;
    const QString line = QStringLiteral("so that is roughly what we agreed on for the next quarter of the plan");
    for (int i = 0; i < 3000; ++i) {
        now += 2400;
        you.handle(turnJson(i, line, true));
    }
    QList<Turn> typed;
    for (int i = 0; i < 20; ++i)
        typed << Turn{QString::number(i), Turn::Who::mine, {}, i * 360'000, QStringLiteral("note")};
    int n = 0;
    for (auto _ : state) {
        // A partial that grows by a word each time, so every message changes it.
        you.handle(turnJson(3000, line.left(10 + (n++ % 50)), false));
        const QList<Turn> merged = mergeTurns(you.turns(), other.turns(), typed);
        benchmark::DoNotOptimize(merged.size());
    }
}
BENCHMARK(OneMessageAgainst3000Lines)->Unit(benchmark::kMicrosecond);

// Every message of a call of `range(0)` turns (3,000 is two hours at a turn
// every 2.4 s): three partials and the final of each.
void WholeCallTurnByTurn(benchmark::State &state)
{
    const int turns = int(state.range(0));
    const QStringList messages = Testing::callMessages(turns);
    for (auto _ : state) {
        LiveWords words(Turn::Who::you);
        for (const QString &message : std::as_const(messages))
            words.handle(message);
        benchmark::DoNotOptimize(words.turns().size());
    }
    state.counters["per_turn"] =
        benchmark::Counter(double(turns), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(WholeCallTurnByTurn)->Arg(3000)->Arg(16000)->Unit(benchmark::kMillisecond);

} // namespace
