// The board's pure rules: lanes per row, the lane under a point with its
// tolerances and ties, the drop slot with the frozen gap and a drop on the
// card's own gap, the pick-up, and what each lane shows during a drag.

#include "Features/Tasks/BoardRules.h"

#include <gtest/gtest.h>

using namespace Velto;
using namespace Velto::BoardRules;

namespace {

TaskItem task(const char *id, const char *status)
{
    // The id is split at its slash: "n/1" gives noteId "n" and index 1. The tests later compare
    // id() with the same string, so ids here need the form note/index.
    TaskItem t;
    const QString full = QLatin1String(id);
    t.noteId = full.section(u'/', 0, 0);
    t.index = full.section(u'/', 1, 1).toInt();
    t.status = QLatin1String(status);
    t.text = full;
    return t;
}

// Four lanes of 200 wide, 14 apart, from (0, 0); rows at 0 (and 400 for the
// second row when `twoRows`).
QHash<QString, QRectF> laneFrames(bool twoRows = false)
{
    if (!twoRows)
        return {{"open", {0, 0, 200, 300}},
                {"in_progress", {214, 0, 200, 300}},
                {"in_review", {428, 0, 200, 300}},
                {"done", {642, 0, 200, 300}}};
    // Two lanes a row, each 300 wide. The first row ends at y 300 and the second starts at 318,
    // which leaves a strip of 18 that the between-rows cases aim at.
    return {{"open", {0, 0, 300, 300}},
            {"in_progress", {314, 0, 300, 300}},
            {"in_review", {0, 318, 300, 300}},
            {"done", {314, 318, 300, 300}}};
}

} // namespace

TEST(BoardRules, LanesPerRowFollowTheWidth)
{
    // A width of 0 takes the four-lane layout, though any measured width under 840 shown here
    // takes two.
    EXPECT_EQ(lanesPerRow(0), 4) << "not yet measured";
    EXPECT_EQ(lanesPerRow(840), 4);
    EXPECT_EQ(lanesPerRow(1400), 4);
    EXPECT_EQ(lanesPerRow(839.5), 2);
    EXPECT_EQ(rows(0), (QList<QStringList>{{"open", "in_progress", "in_review", "done"}}));
    EXPECT_EQ(rows(839.5), (QList<QStringList>{{"open", "in_progress"}, {"in_review", "done"}}));
}

TEST(BoardRules, TheLaneUnderAPoint)
{
    struct Case {
        const char *what;
        QPointF at;
        bool twoRows;
        std::optional<QString> lane;
    };
    // Sideways a point may miss a lane by up to 40, and above the first row by up to 12, both
    // limits included; below the last row there is no such limit. Between lanes the nearer edge
    // wins: x 210 is 10 from the first lane and 4 from the second, while 207 is 7 from both and
    // goes to the earlier. Between rows distance doesn't count: y 310 is 10 below the upper row
    // and 8 above the lower, yet stays with the upper.
    const QList<Case> cases{
        {"inside", {300, 100}, false, "in_progress"},
        {"12 above the first row", {100, -12}, false, "open"},
        {"12.5 above the first row", {100, -12.5}, false, std::nullopt},
        {"far below the board", {700, 5000}, false, "done"},
        {"40 left of the first lane", {-40, 100}, false, "open"},
        {"40.5 left of the first lane", {-40.5, 100}, false, std::nullopt},
        {"40 right of the last lane", {882, 100}, false, "done"},
        {"between lanes, nearer the right", {210, 100}, false, "in_progress"},
        {"between lanes, nearer the left", {204, 100}, false, "open"},
        {"exactly halfway: the earlier lane", {207, 100}, false, "open"},
        {"second row", {400, 330}, true, "done"},
        {"between rows belongs to the upper", {100, 310}, true, "open"},
        {"just above the second row", {100, 317.5}, true, "open"},
        {"below the last row", {10, 2000}, true, "in_review"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(laneID(c.at, laneFrames(c.twoRows)), c.lane) << c.what;

    EXPECT_EQ(laneID({10, 10}, {}), std::nullopt) << "no lane measured";
    // Row tops are rounded, halves away from zero: 0.4 and 0.5 are two rows.
    const QHash<QString, QRectF> ragged{{"open", {0, 0.4, 200, 100}}, {"in_progress", {214, 0.5, 200, 100}}};
    // The tops round to 0 and 1, so y 1.0 is already in the second row, whose only lane spans x
    // 214 to 414.
    EXPECT_EQ(laneID({300, 1.0}, ragged), "in_progress");
    EXPECT_EQ(laneID({300, 0.9}, ragged), std::nullopt) << "the first row holds only To Do, 100 away";
    // A lane that reported no frame is never a target.
    QHash<QString, QRectF> partial = laneFrames();
    partial.remove("in_progress");
    EXPECT_EQ(laneID({300, 100}, partial), std::nullopt) << "the measured lanes are 100 and 128 away";
    // 30 right of the first lane's edge at 200, so within the tolerance of 40, while the next
    // measured lane is 198 away.
    EXPECT_EQ(laneID({230, 100}, partial), "open");
}

class BoardSlot : public ::testing::Test {
protected:
    // Lane "in_review" holds A, B and C, cards 60 high at y 40, 110, 180.
    void SetUp() override
    {
        // GoogleTest builds a new fixture object for each test, so a test may remove frames, add
        // gaps or append tasks without touching the others. Cards sit 8 inside their lane: 428 + 8
        // = 436, and 200 - 16 = 184 wide.
        geometry.lanes = laneFrames();
        tasks = {task("n/0", "in_review"), task("n/1", "in_review"), task("n/2", "in_review"), task("m/0", "open")};
        geometry.cards.insert(cardKey("in_review", "n/0"), {436, 40, 184, 60});
        geometry.cards.insert(cardKey("in_review", "n/1"), {436, 110, 184, 60});
        geometry.cards.insert(cardKey("in_review", "n/2"), {436, 180, 184, 60});
        geometry.cards.insert(cardKey("open", "m/0"), {8, 40, 184, 60});
    }
    // A drag as it stands right after pick-up, with no slot yet. An id that isn't in `tasks` gives
    // an empty drag, not a failure, so a mistyped id shows up only in the expectations that
    // follow.
    CardDrag carrying(const char *id)
    {
        for (const TaskItem &t : tasks)
            if (t.id() == QLatin1String(id))
                return {t, {184, 60}, {10, 10}, std::nullopt};
        return {};
    }
    Geometry geometry;
    QList<TaskItem> tasks;
};

TEST_F(BoardSlot, FromAnotherLaneTheSlotFollowsTheMidpoints)
{
    // With cards 60 high the midpoints are 70 for A, 140 for B and 210 for C. The slot goes before
    // the first card whose midpoint is still below the pointer, so 139.5 gives B and 140 itself
    // already gives C.
    const CardDrag drag = carrying("m/0");
    EXPECT_EQ(slot({500, 139.5}, drag, tasks, geometry), (Slot{"in_review", "n/1"})) << "just above B's midpoint";
    EXPECT_EQ(slot({500, 140}, drag, tasks, geometry), (Slot{"in_review", "n/2"})) << "on B's midpoint";
    EXPECT_EQ(slot({500, 210.5}, drag, tasks, geometry), (Slot{"in_review", std::nullopt})) << "below C's";
    // 20 above the lanes, beyond the 12 that the first row tolerates.
    EXPECT_EQ(slot({500, -20}, drag, tasks, geometry), std::nullopt) << "over no lane";
    EXPECT_EQ(slot({800, 100}, drag, tasks, geometry), (Slot{"done", std::nullopt})) << "an empty lane's end";
}

TEST_F(BoardSlot, TheSlotHoldsWhileThePointerIsOverTheOpenGap)
{
    CardDrag drag = carrying("m/0");
    // The slot in the drag and the gap in the geometry must name the same lane for the hold to
    // apply.
    drag.slot = Slot{"in_review", "n/1"};
    // The gap opened before B where B stood; B and C have not reached their
    // new places yet (their frames lag while they slide down).
    geometry.gaps.insert("in_review", {436, 110, 184, 60});
    // The gap spans y 110 to 170. By midpoints alone, 150 and 169 would pass B's old frame at 140
    // and move the slot before C, so the slot would jump while the pointer rests on the gap.
    for (const double y : {110.0, 150.0, 169.0})
        EXPECT_EQ(slot({500, y}, drag, tasks, geometry), (Slot{"in_review", "n/1"})) << y;
    // Outside the gap the midpoints decide again: 60 is above A's 70.
    EXPECT_EQ(slot({500, 60}, drag, tasks, geometry), (Slot{"in_review", "n/0"})) << "above the gap, over A";
    drag.slot = Slot{"open", std::nullopt};
    // The same y 150 that held above now passes B's 140 and stops before C's 210.
    EXPECT_EQ(slot({500, 150}, drag, tasks, geometry), (Slot{"in_review", "n/2"}))
        << "the gap of a slot in another lane holds nothing";
}

TEST_F(BoardSlot, ADropOnTheCardsOwnGapKeepsItsPlace)
{
    // B picked up: its own frame leaves with it, the gap takes its place.
    CardDrag drag = carrying("n/1");
    geometry.cards.remove(cardKey("in_review", "n/1"));
    // With B's frame gone, A's midpoint at 70 is passed and C's at 210 is next, which is B's old
    // place in the order.
    EXPECT_EQ(slot({500, 139}, drag, tasks, geometry), (Slot{"in_review", "n/2"})) << "before C: where B was";
    drag = carrying("n/2");
    // C's frame is still recorded here, with its midpoint at 210, so y 209 would name C as its own
    // successor if the carried card were not left out. Nothing else follows, hence the lane's end.
    EXPECT_EQ(slot({500, 209}, drag, tasks, geometry), (Slot{"in_review", std::nullopt})) << "C stays last";
}

TEST_F(BoardSlot, CardsWithoutAFrameAreSkipped)
{
    geometry.cards.remove(cardKey("in_review", "n/1"));
    // B is still in `tasks` but has no frame. At y 100 its midpoint would have been the next one;
    // without it the slot falls through to C.
    EXPECT_EQ(slot({500, 100}, carrying("m/0"), tasks, geometry), (Slot{"in_review", "n/2"}));
}

TEST_F(BoardSlot, APickUpNeedsAFrameUnderTheStart)
{
    const auto picked = pickUp({500, 120}, tasks, geometry);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->task.id(), "n/1");
    EXPECT_EQ(picked->frame, QRectF(436, 110, 184, 60));
    // A ends at y 100 and B starts at 110. A pick-up has no tolerance, unlike the search for a
    // lane.
    EXPECT_FALSE(pickUp({500, 105}, tasks, geometry)) << "between two cards";
    EXPECT_FALSE(pickUp({500, 280}, tasks, geometry)) << "the lane's empty part";
    // A task whose status is no lane stands in To Do and is picked from
    // there; one that has not reported its frame yet cannot be picked.
    tasks.append(task("x/0", "blocked"));
    tasks.append(task("y/0", "open"));
    // The frame is recorded under "open", the lane that shows the card, and not under the task's
    // own status "blocked". The pick-up finds it by that lane.
    geometry.cards.insert(cardKey("open", "x/0"), {8, 120, 184, 60});
    const auto blocked = pickUp({100, 130}, tasks, geometry);
    ASSERT_TRUE(blocked);
    EXPECT_EQ(blocked->task.id(), "x/0");
    EXPECT_FALSE(pickUp({100, 250}, tasks, geometry)) << "y/0 has no frame yet";
}

TEST(BoardRules, EveryStatusHasALane)
{
    // Statuses match exactly, case included, so "Done" and "IN_PROGRESS" count as unknown and fall
    // back to "open", as the empty status does.
    const struct {
        const char *status;
        const char *lane;
    } cases[] = {{"open", "open"},
                 {"in_progress", "in_progress"},
                 {"in_review", "in_review"},
                 {"done", "done"},
                 {"Done", "open"},
                 {"blocked", "open"},
                 {"", "open"},
                 {"IN_PROGRESS", "open"}};
    for (const auto &c : cases)
        EXPECT_EQ(laneOf(task("n/0", c.status)), QLatin1String(c.lane)) << c.status;
}

TEST(BoardEntries, WhatALaneShowsDuringADrag)
{
    const QList<TaskItem> lane{task("n/0", "open"), task("n/1", "open"), task("n/2", "open")};
    // Turns the entries into comparable strings: a star marks a dimmed card, and the gap's own id
    // reads "gap".
    auto ids = [](const QList<Entry> &entries) {
        QStringList out;
        for (const Entry &e : entries)
            out << e.id() + (e.dimmed ? "*" : "");
        return out;
    };
    // The middle card is carried, with a height of 64 and no slot yet.
    CardDrag drag{lane[1], {180, 64}, {5, 5}, std::nullopt};

    EXPECT_EQ(ids(entries("open", lane, std::nullopt)), (QStringList{"n/0", "n/1", "n/2"}));
    EXPECT_EQ(ids(entries("open", lane, drag)), (QStringList{"n/0", "n/1*", "n/2"})) << "over no lane: dimmed";

    // Once a slot exists, the carried card leaves the list instead of being dimmed, and the gap
    // stands before the named card.
    drag.slot = Slot{"open", "n/0"};
    const QList<Entry> here = entries("open", lane, drag);
    EXPECT_EQ(ids(here), (QStringList{"gap", "n/0", "n/2"}));
    EXPECT_EQ(here[0].height, 64) << "the gap is the card's height";

    // No task here has this id. The gap must still appear somewhere, or the drag would have no
    // visible target.
    drag.slot = Slot{"open", "n/9"};
    EXPECT_EQ(ids(entries("open", lane, drag)), (QStringList{"n/0", "n/2", "gap"})) << "an unknown before: the end";
    drag.slot = Slot{"done", std::nullopt};
    EXPECT_EQ(ids(entries("open", lane, drag)), (QStringList{"n/0", "n/2"})) << "its own lane closes up";
    // The lane's own tasks are empty, so the gap comes from the drag's slot alone.
    EXPECT_EQ(ids(entries("done", {}, drag)), (QStringList{"gap"})) << "an empty lane shows the gap";
}
