// The board's state over a real tasks store and the stand-in's tasks
// service: drops within and between lanes, a failed drop, the cursor
// stack, a gesture cancelled without an end, what the lanes redraw during
// a drag, tasks named by id while the list changes under a drag, and a
// move from a card's menu. Frames are laid out here as the views would
// report them.

#include "Features/Tasks/TaskBoard.h"
#include "Features/Tasks/TaskLogic.h"
#include "Features/Tasks/TaskViews.h"
#include "Platform/Sim/SimCursorStack.h"
#include "TasksServerFixture.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace Velto::Testing;

namespace {

constexpr double kLaneWidth = 200;
constexpr double kCardHeight = 60;

class TaskBoardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.putNote("wk", "Weekly",
                       {TasksServer::item("A"), TasksServer::item("B"), TasksServer::item("C"),
                        TasksServer::item("R", "in_review")});
        server.putNote("ops", "Ops", {TasksServer::item("E", "in_progress")}, 1);
        store = server.loadedStore();
        ASSERT_EQ(store->tasks().size(), 5);
        board.setCursors(&cursors);
        board.setStore(store.get());
        layOut();
    }

    /// Frames as the lanes would report them: lanes side by side, each
    /// lane's rows (cards and the gap) 70 apart from y 40.
    void layOut()
    {
        int i = 0;
        for (QObject *o : board.lanes()) {
            auto *lane = qobject_cast<BoardLane *>(o);
            const double x = i++ * (kLaneWidth + 14);
            board.recordLane(lane->laneId(), {x, 0, kLaneWidth, 600});
            for (const QString &key : board.geometry().cards.keys())
                if (key.startsWith(lane->laneId() + u'|'))
                    board.forgetCard(lane->laneId(), key.section(u'|', 1));
            board.forgetGap(lane->laneId());
            double y = 40;
            for (const BoardRules::Entry &e : lane->entries()) {
                const double h = e.kind == BoardRules::Entry::Kind::gap ? e.height : kCardHeight;
                if (e.kind == BoardRules::Entry::Kind::gap)
                    board.recordGap(lane->laneId(), {x + 8, y, kLaneWidth - 16, h});
                else
                    board.recordCard(lane->laneId(), e.task.id(), {x + 8, y, kLaneWidth - 16, h});
                y += h + 10;
            }
        }
    }
    /// The centre of a card's frame.
    QPointF cardAt(const QString &lane, const QString &id) const
    {
        return board.geometry().cards.value(BoardRules::cardKey(lane, id)).center();
    }
    /// A drag from `from` through `points`, re-laid out after each change
    /// as the views would, ending at the last point.
    void drag(QPointF from, const QList<QPointF> &points, bool release = true)
    {
        board.setPressing(true);
        for (const QPointF &p : points) {
            board.dragged(from, p);
            layOut();
        }
        if (release)
            board.ended(points.last());
        board.setPressing(false);
        QCoreApplication::processEvents();
    }
    QStringList laneTexts(const char *lane) const
    {
        QStringList out;
        for (const BoardRules::Entry &e : board.lane(QLatin1String(lane))->entries())
            out << (e.kind == BoardRules::Entry::Kind::gap ? QStringLiteral("gap") : e.task.text.value_or(""));
        return out;
    }

    TasksServer server;
    std::unique_ptr<TasksStore> store;
    Platform::Sim::SimCursorStack cursors;
    TaskBoard board;
};

} // namespace

TEST_F(TaskBoardTest, ADragWithinALaneReordersAndSendsNothing)
{
    ASSERT_EQ(laneTexts("open"), (QStringList{"A", "B", "C"}));
    // C picked up and carried above A's midpoint.
    const QPointF c = cardAt("open", "wk/2");
    const QPointF a = cardAt("open", "wk/0");
    drag(c, {c + QPointF(0, -5), a + QPointF(0, -10)});
    EXPECT_EQ(laneTexts("open"), (QStringList{"C", "A", "B"}));
    ASSERT_TRUE(server.settle(*store));
    EXPECT_TRUE(server.sent.isEmpty()) << server.sent.join(", ").toStdString();
    EXPECT_EQ(cursors.pushes, 1);
    EXPECT_EQ(cursors.pops, 1);
    EXPECT_EQ(cursors.depth(), 0);
    EXPECT_FALSE(board.dragging());
}

TEST_F(TaskBoardTest, ADropOnItsOwnGapKeepsTheOrder)
{
    const QPointF b = cardAt("open", "wk/1");
    drag(b, {b + QPointF(0, 6), b + QPointF(0, 2)});
    EXPECT_EQ(laneTexts("open"), (QStringList{"A", "B", "C"}));
    EXPECT_TRUE(server.sent.isEmpty());
}

TEST_F(TaskBoardTest, ADropInAnotherLaneSendsOneStatusChangeAndAFailureTakesItBack)
{
    const QPointF b = cardAt("open", "wk/1");
    const QPointF review = cardAt("in_review", "wk/3");
    drag(b, {b + QPointF(10, 0), review + QPointF(0, 40)});
    EXPECT_EQ(laneTexts("in_review"), (QStringList{"R", "B"}));
    EXPECT_EQ(laneTexts("open"), (QStringList{"A", "C"}));
    ASSERT_TRUE(server.settle(*store));
    EXPECT_EQ(server.sent, (QStringList{"PATCH /v1/tasks/wk/1"}));
    EXPECT_EQ(server.service->find(server.service->identityAt("wk", 1))->item.value("status"), "in_review");

    // The next one fails on cue: the card goes back to its lane.
    server.service->fail("PATCH", "wk", 2, Standin::TasksService::Failure::sentence);
    layOut();
    const QPointF a = cardAt("open", "wk/0");
    drag(a, {a + QPointF(10, 0), QPointF(700, 300)});
    EXPECT_EQ(laneTexts("done"), (QStringList{"A"}));
    ASSERT_TRUE(server.settle(*store));
    EXPECT_EQ(laneTexts("done"), QStringList());
    EXPECT_TRUE(laneTexts("open").contains("A"));
    EXPECT_EQ(store->lastError(), QString::fromLatin1(Standin::TasksService::failureSentence));
    EXPECT_EQ(cursors.depth(), 0);
}

TEST_F(TaskBoardTest, AGestureCancelledWithoutAnEndLeavesNothingBehind)
{
    const QPointF a = cardAt("open", "wk/0");
    board.setPressing(true);
    board.dragged(a, a + QPointF(5, 0));
    board.dragged(a, cardAt("in_progress", "ops/0"));
    ASSERT_TRUE(board.dragging());
    ASSERT_EQ(cursors.depth(), 1);
    ASSERT_TRUE(board.lane("in_progress")->targeted());
    board.setPressing(false); // the system took the pointer: no end comes
    EXPECT_TRUE(board.dragging()) << "the check runs on a later turn";
    ASSERT_TRUE(waitUntil([&] { return !board.dragging(); }));
    EXPECT_EQ(cursors.depth(), 0);
    EXPECT_EQ(cursors.pops, 1);
    EXPECT_EQ(laneTexts("open"), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(laneTexts("in_progress"), (QStringList{"E"})) << "no gap";
    EXPECT_FALSE(board.lane("in_progress")->targeted());
    for (const BoardRules::Entry &e : board.lane("open")->entries())
        EXPECT_FALSE(e.dimmed);
    ASSERT_TRUE(server.settle(*store));
    EXPECT_TRUE(server.sent.isEmpty());

    // After a normal drop the check finds no drag and pops nothing more.
    drag(a, {a + QPointF(0, 5), a + QPointF(0, 8)});
    EXPECT_EQ(cursors.pushes, 2);
    EXPECT_EQ(cursors.pops, 2);
}

TEST_F(TaskBoardTest, TheLanesRedrawOnlyAtPickUpSlotChangesAndTheDrop)
{
    QList<std::shared_ptr<QSignalSpy>> spies;
    auto watch = [&](BoardLane *lane, auto signal) { spies << std::make_shared<QSignalSpy>(lane, signal); };
    for (QObject *o : board.lanes()) {
        auto *lane = qobject_cast<BoardLane *>(o);
        watch(lane, &QAbstractItemModel::dataChanged);
        watch(lane, &QAbstractItemModel::rowsInserted);
        watch(lane, &QAbstractItemModel::rowsRemoved);
        watch(lane, &QAbstractItemModel::rowsMoved);
        watch(lane, &QAbstractItemModel::modelReset);
        watch(lane, &BoardLane::targetedChanged);
    }
    auto redraws = [&] {
        int n = 0;
        for (const auto &s : spies)
            n += int(s->count());
        return n;
    };
    QSignalSpy drags(&board, &TaskBoard::dragChanged);
    QSignalSpy pointer(board.pointer(), &BoardPointer::atChanged);

    const QPointF a = cardAt("open", "wk/0");
    board.setPressing(true);
    board.dragged(a, a + QPointF(3, 3)); // pick-up; the slot is before B at once
    layOut();
    const int afterPickUp = redraws();
    EXPECT_GT(afterPickUp, 0);
    EXPECT_EQ(drags.count(), 2) << "picked up, then its first slot";
    // Twenty moves inside the gap: the pointer moves, nothing else.
    for (int i = 1; i <= 20; ++i)
        board.dragged(a, a + QPointF(3, 3 + i * 0.5));
    EXPECT_EQ(redraws(), afterPickUp);
    EXPECT_EQ(drags.count(), 2);
    EXPECT_EQ(pointer.count(), 21);
    board.dragged(a, a + QPointF(3, 13.0)); // the same point again tells nobody
    EXPECT_EQ(pointer.count(), 21);
    // Into another lane: one slot change.
    board.dragged(a, cardAt("in_progress", "ops/0") + QPointF(0, 20));
    layOut();
    const int afterSlot = redraws();
    EXPECT_GT(afterSlot, afterPickUp);
    EXPECT_EQ(drags.count(), 3);
    board.ended(cardAt("in_progress", "ops/0") + QPointF(0, 20));
    EXPECT_EQ(drags.count(), 4);
    board.setPressing(false);
    ASSERT_TRUE(server.settle(*store));
}

TEST_F(TaskBoardTest, ACardThatDidNotChangeIsNotRedrawn)
{
    BoardLane *open = board.lane("open");
    QSignalSpy changed(open, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(open, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(open, &QAbstractItemModel::modelReset);
    // B's priority changes: only its row.
    ASSERT_TRUE(store->setPriority(store->tasks().at(1), QStringLiteral("high")));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(reset.count(), 0);
    ASSERT_TRUE(server.settle(*store));
}

TEST_F(TaskBoardTest, TheDropMovesTheCarriedTaskWhateverMovedUnderIt)
{
    const QPointF b = cardAt("open", "wk/1");
    board.setPressing(true);
    board.dragged(b, b + QPointF(5, 0));
    board.dragged(b, cardAt("in_progress", "ops/0") + QPointF(0, 40));
    layOut();
    // Meanwhile A leaves the lane from its menu and the list reorders.
    TaskViews::move(store.get(), TaskViews::toMap(store->tasks().at(0)), QStringLiteral("done"));
    layOut();
    board.ended(cardAt("in_progress", "ops/0") + QPointF(0, 40));
    board.setPressing(false);
    EXPECT_EQ(laneTexts("in_progress"), (QStringList{"E", "B"}));
    EXPECT_EQ(laneTexts("open"), (QStringList{"C"}));
    EXPECT_EQ(laneTexts("done"), (QStringList{"A"}));
    ASSERT_TRUE(server.settle(*store));
    EXPECT_EQ(server.sent, (QStringList{"PATCH /v1/tasks/wk/0", "PATCH /v1/tasks/wk/1"}));
}

TEST_F(TaskBoardTest, AMoveFromTheMenuPutsTheCardLastInItsNewLane)
{
    TaskViews::move(store.get(), TaskViews::toMap(store->tasks().at(0)), QStringLiteral("in_review"));
    EXPECT_EQ(laneTexts("in_review"), (QStringList{"R", "A"}));
    ASSERT_TRUE(server.settle(*store));
    EXPECT_EQ(server.sent, (QStringList{"PATCH /v1/tasks/wk/0"}));
}

TEST_F(TaskBoardTest, AGestureThatStartsOffTheCardsPicksNothing)
{
    // Under the lane's last card, then over the cards.
    const QPointF empty(100, 500);
    board.setPressing(true);
    board.dragged(empty, empty + QPointF(0, -10));
    board.dragged(empty, cardAt("open", "wk/0"));
    EXPECT_FALSE(board.dragging());
    board.ended(cardAt("open", "wk/0"));
    board.setPressing(false);
    EXPECT_EQ(cursors.pushes, 0);
}

TEST(TaskBoardLanes, EveryOpenTaskSitsInALane)
{
    // Statuses the service keeps as they were written: the page counts
    // them open, so the board shows them in To Do, and a drag moves them.
    TasksServer server;
    ASSERT_TRUE(server.start());
    server.putNote("wk", "Weekly",
                   {TasksServer::item("A"), TasksServer::item("Check the constants", "Done"),
                    TasksServer::item("Later", "blocked"), TasksServer::item("R", "in_review"),
                    TasksServer::item("Z", "done")});
    auto store = server.loadedStore();
    TaskBoard board;
    board.setStore(store.get());

    QStringList shown;
    int open = 0;
    for (QObject *o : board.lanes()) {
        auto *lane = qobject_cast<BoardLane *>(o);
        for (const BoardRules::Entry &e : lane->entries())
            shown << e.task.text.value_or("");
        if (lane->laneId() != u"done")
            open += lane->count();
    }
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"A", "Check the constants", "Later", "R", "Z"}));
    EXPECT_EQ(open, TaskLogic::counts(store->tasks(), {}).open);
    QStringList todo;
    for (const BoardRules::Entry &e : board.lane("open")->entries())
        todo << e.task.text.value_or("");
    EXPECT_EQ(todo, (QStringList{"A", "Check the constants", "Later"}));

    // Dropped on Completed, the task leaves To Do and its status is sent.
    board.recordLane("open", {0, 0, 200, 600});
    board.recordLane("done", {214, 0, 200, 600});
    board.recordCard("open", "wk/1", {8, 110, 184, 60});
    board.setPressing(true);
    board.dragged({100, 140}, {300, 300});
    board.ended({300, 300});
    board.setPressing(false);
    ASSERT_TRUE(server.settle(*store));
    EXPECT_EQ(server.service->find(server.service->identityAt("wk", 1))->item.value("status"), "done");
    todo.clear();
    for (const BoardRules::Entry &e : board.lane("open")->entries())
        todo << e.task.text.value_or("");
    EXPECT_EQ(todo, (QStringList{"A", "Later"}));
}
