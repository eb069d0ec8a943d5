// The live-words column with 3,000 rows: one finished turn arrives and the
// list follows its end. Measured is the main thread's work from the
// message to the column's view model being up to date (rows inserted,
// liveText changed, the jump to the end asked for).

#include "Features/Capture/CaptureStore.h"
#include "Features/Capture/ColumnView.h"
#include "Features/Capture/LiveWords.h"

#include <benchmark/benchmark.h>

using namespace Velto;

namespace {

QString turnJson(int order, const QString &text, bool end)
{
    return QStringLiteral(R"({"type":"Turn","turn_order":%1,"transcript":"%2","end_of_turn":%3})")
        .arg(order)
        .arg(text, end ? QStringLiteral("true") : QStringLiteral("false"));
}

void AddTurnAndFollowWith3000Rows(benchmark::State &state)
{
    CaptureStore store;
    const QString line = QStringLiteral("so that is roughly what we agreed on for the next quarter of the plan");
    for (int i = 0; i < 3000; ++i)
        store.words()->handle(turnJson(i, line, true));
    ColumnView column;
    column.setCapture(&store);
    int scrolls = 0;
    QObject::connect(&column, &ColumnView::scrollToEnd, [&] { ++scrolls; });
    int order = 3000;
    for (auto _ : state) {
        store.words()->handle(turnJson(order++, line, true));
        benchmark::DoNotOptimize(column.liveText().size());
    }
    if (column.rows()->rowCount() != order || scrolls != order - 3000)
        state.SkipWithError("the column did not follow every turn");
}
BENCHMARK(AddTurnAndFollowWith3000Rows)->Unit(benchmark::kMicrosecond)->Iterations(500);

// The same message without a column: what the store itself spends.
void AddTurnWithoutColumn(benchmark::State &state)
{
    CaptureStore store;
    const QString line = QStringLiteral("so that is roughly what we agreed on for the next quarter of the plan");
    for (int i = 0; i < 3000; ++i)
        store.words()->handle(turnJson(i, line, true));
    int order = 3000;
    for (auto _ : state)
        store.words()->handle(turnJson(order++, line, true));
}
BENCHMARK(AddTurnWithoutColumn)->Unit(benchmark::kMicrosecond)->Iterations(500);

// The column's own share: bringing the rows to a list one turn longer.
void SyncRowsOneTurnLonger(benchmark::State &state)
{
    QList<Turn> turns;
    const QString line = QStringLiteral("so that is roughly what we agreed on for the next quarter of the plan");
    for (int i = 0; i < 3000; ++i)
        turns << Turn{QStringLiteral("you-%1").arg(i), Turn::Who::you, {}, i * 2400, line};
    TurnRows rows;
    rows.sync(turns);
    int order = 3000;
    for (auto _ : state) {
        turns << Turn{QStringLiteral("you-%1").arg(order), Turn::Who::you, {}, order * 2400, line};
        ++order;
        rows.sync(turns);
    }
}
BENCHMARK(SyncRowsOneTurnLonger)->Unit(benchmark::kMicrosecond)->Iterations(500);

void GrowWordsInProgressWith3000Rows(benchmark::State &state)
{
    CaptureStore store;
    const QString line = QStringLiteral("so that is roughly what we agreed on for the next quarter of the plan");
    for (int i = 0; i < 3000; ++i)
        store.words()->handle(turnJson(i, line, true));
    ColumnView column;
    column.setCapture(&store);
    int n = 0;
    for (auto _ : state) {
        store.words()->handle(turnJson(3000, line.left(10 + (n++ % 50)), false));
        benchmark::DoNotOptimize(column.liveText().size());
    }
}
BENCHMARK(GrowWordsInProgressWith3000Rows)->Unit(benchmark::kMicrosecond);

} // namespace
