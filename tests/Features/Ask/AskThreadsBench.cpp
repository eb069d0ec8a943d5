// The conversations sheet groups and filters its whole list on every render
// and keystroke: both over 5,000 saved conversations, target under 5 ms.

#include "Features/Ask/AskThreadRules.h"

#include <benchmark/benchmark.h>

using namespace Velto;

namespace {

QList<ChatThreadSummary> manyThreads(int count, const QDateTime &now)
{
    QList<ChatThreadSummary> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        ChatThreadSummary t;
        t.id = QStringLiteral("thr_%1").arg(i);
        t.title = QStringLiteral("Conversation %1 about the launch review").arg(i);
        if (i % 3 == 0)
            t.noteTitle = QStringLiteral("Weekly sync %1").arg(i % 40);
        if (i % 5 == 0)
            t.entityLabel = QStringLiteral("Acme Corp");
        // Spread over a year, shuffled so the sort has work to do.
        t.updatedAt = double(now.toMSecsSinceEpoch() - qint64((i * 7919) % count) * 6'300'000);
        out << t;
    }
    return out;
}

} // namespace

static void GroupAndFilter(benchmark::State &state)
{
    const QTimeZone zone("Europe/Berlin");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QList<ChatThreadSummary> threads = manyThreads(int(state.range(0)), now);
    const QString query = state.range(1) ? QStringLiteral(" weekly ") : QString();
    for (auto _ : state) {
        const QList<ChatThreadSummary> shown = AskThreads::shown(threads, query);
        const auto groups = AskThreads::group(shown, now, zone);
        benchmark::DoNotOptimize(groups.size());
    }
}
BENCHMARK(GroupAndFilter)->Args({5000, 0})->Args({5000, 1})->Unit(benchmark::kMillisecond);
