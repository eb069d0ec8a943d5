// The proactive loop's rules at the size of a long meeting: one engine pass
// (new turns, their batch, the trigger and the follow-up context) over a
// three-hour transcript of 3,000 turns, and the echo test of 60 words of
// the user's against the other side's in-progress words and newest turn.
// Both run on every change of what is heard; targets: under 1 ms a pass and
// 20 µs an echo test.
// Run by hand: build/tests/Features/Spotter/bench/velto_proactive_bench

#include "Features/Spotter/ProactiveLoop.h"

#include <benchmark/benchmark.h>

#include <QtCore/QStringList>

using namespace Velto;

namespace {

const QStringList vocabulary =
    QStringLiteral("we could ship the first part by friday if the numbers hold and the team agrees on scope "
                   "what about the budget for next quarter I think it's fine but let's check with finance "
                   "café naïve résumé über straße 2026 Q3 11:30 okay right sure maybe later")
        .split(u' ');

// `count` words from the vocabulary, starting at `seed`.
QString words(int seed, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << vocabulary[(seed * 7 + i * 13) % vocabulary.size()];
    return out.join(u' ');
}

// Three hours of turns, the sides taking turns, 10 to 49 words each.
QList<Turn> transcript(int turns)
{
    QList<Turn> out;
    for (int i = 0; i < turns; ++i) {
        const bool theirs = i % 2 == 1;
        out << Turn{QStringLiteral("t%1").arg(i), theirs ? Turn::Who::other : Turn::Who::you,
                    theirs ? QStringLiteral("Others") : QString(), qint64(i) * 3600, words(i, 10 + i % 40)};
    }
    return out;
}

void EnginePassOver3000Turns(benchmark::State &state)
{
    const QList<Turn> turns = transcript(3000);
    // Everything sent but the newest two, the last of which is still growing.
    QSet<QString> sent;
    for (qsizetype i = 0; i + 2 < turns.size(); ++i)
        sent.insert(ProactiveLoop::sentKey(turns[i]));
    for (auto _ : state) {
        const QList<Turn> fresh = ProactiveLoop::pending(turns, sent);
        benchmark::DoNotOptimize(ProactiveLoop::batch(fresh));
        benchmark::DoNotOptimize(ProactiveLoop::trigger(turns));
        benchmark::DoNotOptimize(ProactiveLoop::nextContext(turns));
    }
}
BENCHMARK(EnginePassOver3000Turns)->Unit(benchmark::kMicrosecond);

// Half the words shared with each other text: not an echo, so both are
// read to the end.
void EchoTestOf60Words(benchmark::State &state)
{
    const QString heard = words(1, 60);
    QStringList others;
    for (int seed : {500, 501}) {
        QStringList theirs = words(seed, 60).split(u' ');
        for (qsizetype i = 0; i < theirs.size(); i += 2)
            theirs[i] += QStringLiteral("ing");
        others << theirs.join(u' ');
    }
    if (ProactiveLoop::isEcho(heard, others, 1))
        state.SkipWithError("the texts were meant not to be an echo");
    for (auto _ : state)
        benchmark::DoNotOptimize(ProactiveLoop::isEcho(heard, others, 1));
}
BENCHMARK(EchoTestOf60Words)->Unit(benchmark::kMicrosecond);

} // namespace
