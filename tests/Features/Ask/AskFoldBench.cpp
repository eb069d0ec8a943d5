// Folding a long answer: each event goes into the last turn in place, so
// the cost grows with the events, not with the conversation's size.

#include "Features/Ask/AskConversation.h"

#include <benchmark/benchmark.h>

using namespace Velto;

static void FoldAnswer(benchmark::State &state)
{
    const int events = int(state.range(0));
    QList<ServerEvent> stream;
    stream.reserve(events);
    stream << ServerEvent{QStringLiteral("thread"), QStringLiteral(R"({"id":"t"})")};
    for (int i = 1; i < events; ++i) {
        if (i % 500 == 0)
            stream << ServerEvent{QStringLiteral("sources"),
                                  QStringLiteral(R"([{"noteId":"n%1","index":%1}])").arg(i % 7)};
        else if (i % 250 == 0)
            stream << ServerEvent{QStringLiteral("tool_call"), QStringLiteral(R"({"id":"s%1","label":"Look"})").arg(i)};
        else
            stream << ServerEvent{QStringLiteral("delta"), QStringLiteral("word [1] ")};
    }
    // An earlier exchange the fold must not copy per event.
    AskConversation base;
    for (int k = 0; k < 50; ++k) {
        AskTurn old;
        old.text = QString(2000, u'x');
        base.turns << old;
    }
    base.turns << AskTurn{};
    for (auto _ : state) {
        AskConversation c = base;
        for (const ServerEvent &e : stream)
            c.apply(e);
        c.finish(AskTurn::State::done());
        benchmark::DoNotOptimize(c.turns.last().text.size());
    }
    state.SetItemsProcessed(state.iterations() * events);
}
BENCHMARK(FoldAnswer)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMillisecond);
