// What the board works out on every pointer move: the lane under the
// pointer and the drop slot, over a lane of 400 cards (1,000 tasks on the
// board). Each move should stay under 50 µs.

#include "Features/Tasks/BoardRules.h"

#include <benchmark/benchmark.h>

using namespace Velto;
using namespace Velto::BoardRules;

namespace {

struct Board {
    QList<TaskItem> tasks;
    Geometry geometry;
};

Board makeBoard()
{
    static const char *lanes[] = {"open", "in_progress", "in_review", "done"};
    Board b;
    for (int l = 0; l < 4; ++l)
        b.geometry.lanes.insert(QLatin1String(lanes[l]), QRectF(l * 314.0, 0, 300, 400 * 90.0));
    QList<int> perLane(4, 0);
    for (int i = 0; i < 1000; ++i) {
        // The first lane holds 400 cards, the others share the rest.
        const int l = i < 400 ? 0 : 1 + i % 3;
        TaskItem t;
        t.noteId = QStringLiteral("note_%1").arg(i / 7, 4, 10, QLatin1Char('0'));
        t.index = i % 7;
        t.status = QLatin1String(lanes[l]);
        const double y = 40 + perLane[l]++ * 90.0;
        b.geometry.cards.insert(cardKey(t.status, t.id()), QRectF(l * 314.0 + 8, y, 284, 80));
        b.tasks.append(t);
    }
    return b;
}

void BM_SlotPerPointerMove(benchmark::State &state)
{
    const Board board = makeBoard();
    CardDrag drag{board.tasks.at(500), {284, 80}, {10, 10}, Slot{"open", std::nullopt}};
    double y = 0;
    for (auto _ : state) {
        // Sweeps down the long lane: the slot is found ever further in.
        y = y > 36000 ? 0 : y + 37;
        auto lane = laneID(QPointF(150, y), board.geometry.lanes);
        auto slot = BoardRules::slot(QPointF(150, y), drag, board.tasks, board.geometry);
        benchmark::DoNotOptimize(lane);
        benchmark::DoNotOptimize(slot);
    }
}
BENCHMARK(BM_SlotPerPointerMove)->Unit(benchmark::kMicrosecond);

void BM_SlotAtTheEndOfTheLane(benchmark::State &state)
{
    const Board board = makeBoard();
    CardDrag drag{board.tasks.at(500), {284, 80}, {10, 10}, std::nullopt};
    for (auto _ : state) {
        auto lane = laneID(QPointF(150, 36500), board.geometry.lanes);
        auto slot = BoardRules::slot(QPointF(150, 36500), drag, board.tasks, board.geometry);
        benchmark::DoNotOptimize(lane);
        benchmark::DoNotOptimize(slot);
    }
}
BENCHMARK(BM_SlotAtTheEndOfTheLane)->Unit(benchmark::kMicrosecond);

} // namespace
