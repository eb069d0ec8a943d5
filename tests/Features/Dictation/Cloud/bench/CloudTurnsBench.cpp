// A long dictation's turns through the stream: each message folds into the
// ledger and hands out the whole text so far and any committed turn. Reported
// per turn, which must not grow with the turns before it.
// Run by hand: velto_cloud_turns_bench [--benchmark_filter=...]

#include "Features/Dictation/Cloud/CloudStream.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimWebSocket.h"
#include "Support/SpeechTurns.h"

#include <benchmark/benchmark.h>

using namespace Velto;
using namespace Velto::Cloud;

namespace {

// Three partials and the final of each of `range(0)` turns; the live text
// and committed turns are read as they come, as dictation reads them.
void StreamTurnByTurn(benchmark::State &state)
{
    const int turns = int(state.range(0));
    const QStringList messages = Testing::callMessages(turns);
    Platform::Sim::SimWebSockets sockets;
    Platform::Sim::FakeClock clock;
    for (auto _ : state) {
        CloudStream stream(sockets, clock, QUrl(QStringLiteral("wss://speech.invalid")), [](const QString &) {});
        Stream<QString> live = stream.takeLiveText();
        Stream<TurnLedger::Turn> committed = stream.takeCommittedTurns();
        qsizetype read = 0;
        for (const QString &message : std::as_const(messages)) {
            stream.handle(message);
            while (auto text = live.tryNext())
                read += text->size();
            while (committed.tryNext())
                ++read;
        }
        benchmark::DoNotOptimize(read);
    }
    state.counters["per_turn"] =
        benchmark::Counter(double(turns), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(StreamTurnByTurn)->Arg(3000)->Arg(16000)->Unit(benchmark::kMillisecond);

} // namespace
