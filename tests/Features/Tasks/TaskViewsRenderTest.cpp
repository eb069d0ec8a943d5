// The task controls, the kanban card and the board drawn offscreen, each
// to a PNG under task-shots/ in this build folder, over a real tasks store
// and the stand-in's tasks service, with what each picture must show
// checked on the items: the controls' clicks and tooltips, the card's hover
// and menu, a drag with its gap and floating card, the due popover.

#include "../Notes/ViewHost.h"
#include "Features/Tasks/TaskBoard.h"
#include "Platform/Sim/SimCursorStack.h"
#include "Support/Animations.h"
#include "TasksServerFixture.h"

#include <VeltoQmlPlugins.h>

#include <gtest/gtest.h>

#include <QtCore/QDate>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

using namespace Velto;
using namespace Velto::Testing;

namespace {

// Puts the shared imports before each QML text, so kBoard and the controls sheet can start
// straight at their root item, and names the folder for the pictures.
class Host : public ViewHost {
public:
    Host()
        : ViewHost("import QtQuick\nimport QtQuick.Controls.Basic\nimport Velto.Design\nimport Velto.Tasks\n",
                   QStringLiteral("task-shots"))
    {
    }
};

// Seeded due days and expected ones both come from here, so the tests do not hang on a fixed date.
// With today at 2025-03-05, day(-2) gives "2025-03-03".
QString day(int fromToday)
{
    return QDate::currentDate().addDays(fromToday).toString(u"yyyy-MM-dd");
}

QJsonObject taskJson(const char *text, const char *status, const char *priority = nullptr,
                     std::optional<QString> dueDate = std::nullopt, const char *assignee = nullptr,
                     const char *hint = nullptr)
{
    QJsonObject o = TasksServer::item(text, status);
    // A key is inserted only when its argument is given, so a task without a priority lacks the
    // key altogether instead of carrying null.
    if (priority)
        o.insert("priority", QLatin1String(priority));
    if (dueDate)
        o.insert("due_date", *dueDate);
    if (assignee)
        o.insert("assignee", QString::fromUtf8(assignee));
    if (hint)
        o.insert("due_hint", QString::fromUtf8(hint));
    return o;
}

// The root holds store and cursors because loadBoard hands them over by these names, and the board
// binds to them. The board's width follows the root, so a root of 1240 leaves 1200 for the lanes
// and one of 760 leaves 720.
const QByteArray kBoard = R"(
Rectangle {
    property var store: null
    property var cursors: null
    property alias board: board
    color: "#161618"
    TasksBoard {
        id: board
        objectName: "board"
        x: 20; y: 20
        width: parent.width - 40
        store: parent.store
        cursors: parent.cursors
    }
}
)";

// gtest builds a new fixture for each test, so server, store and window start fresh. A test that
// needs the board calls loadBoard before model(), card() or a mouse position, since these look
// into the shown items.
class TaskViewsRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on without a
        // server or with a half-filled store.
        ASSERT_TRUE(server.start());
        // A task's place in this list is the second half of its id: "Book the review room" is
        // wk/1, "Draft the pricing page" is wk/2. With ops/0 below, the lanes start with two open,
        // two in progress, one in review and one done. The tests count on these numbers, so
        // reordering or adding a task here changes what they must expect.
        server.putNote("wk", "Weekly product sync",
                       {taskJson("Send the launch notes to the whole team", "open", "high", day(-2), "Ada Lovelace"),
                        taskJson("Book the review room", "open", "medium", day(3)),
                        taskJson("Draft the pricing page", "in_progress", "low", std::nullopt, "  Grace  ",
                                 "next week"),
                        taskJson("Check the numbers", "in_review", nullptr, day(30)),
                        taskJson("Ship 1.2", "done", "high", day(0), "Ada Lovelace")});
        // The empty title and the empty text make this card show its fallback wording, "Untitled
        // recording" and "Untitled task".
        server.putNote("ops", "", {taskJson("", "in_progress", nullptr, std::nullopt)}, 1);
        store = server.loadedStore();
        ASSERT_EQ(store->tasks().size(), 6);
    }
    /// The board over the store, once every card has written its frame.
    bool loadBoard(QSize size)
    {
        if (!host.load(kBoard, size,
                       {{"store", QVariant::fromValue<QObject *>(store.get())},
                        {"cursors", QVariant::fromValue<QObject *>(&cursors)}})) {
            // ADD_FAILURE with a return, because the fatal ASSERT macros need a function that
            // returns void. Callers wrap loadBoard in ASSERT_TRUE to stop there.
            ADD_FAILURE() << "not shown";
            return false;
        }
        // One frame per stored task marks the board as laid out. The wait for animations comes
        // after it, because a position read while cards still move could make a click or a drag
        // miss.
        if (!waitUntil([&] { return model()->geometry().cards.size() == store->tasks().size(); },
                       std::chrono::seconds(20))) {
            ADD_FAILURE() << "frames: " << cardKeys().toStdString();
            return false;
        }
        if (!waitForAnimations(host.window(), std::chrono::seconds(15))) {
            ADD_FAILURE() << "still moving";
            return false;
        }
        return true;
    }
    QString cardKeys() const { return QStringList(model()->geometry().cards.keys()).join(u' '); }
    TaskBoard *model() const
    {
        // Takes the TaskBoard from the QML item's "model" property, so the tests read the very
        // object that the view uses.
        return qobject_cast<TaskBoard *>(host.one("board")->property("model").value<QObject *>());
    }
    // Card items are named "card:" plus the task id, as in "card:wk/1".
    QQuickItem *card(const char *id) const { return host.one(QStringLiteral("card:") + QLatin1String(id)); }
    QPointF centre(QQuickItem *item) const { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); }

    // Declaration order matters: members are destroyed in reverse, so the host and its QML go
    // first, while the cursors and the store they point to still exist, and the server goes last.
    TasksServer server;
    std::unique_ptr<TasksStore> store;
    Platform::Sim::SimCursorStack cursors;
    Host host;
};

} // namespace

TEST_F(TaskViewsRender, OneRowOfFourLanesAndTwoRows)
{
    ASSERT_TRUE(loadBoard({1240, 640})) << cardKeys().toStdString();
    ASSERT_FALSE(host.shoot("board-one-row.png").isNull());
    const QStringList lanes{"open", "in_progress", "in_review", "done"};
    // Lanes with the same scene y share a row. The position is read anew on each call, so the wait
    // after the resize sees the new layout.
    auto top = [&](const QString &lane) { return host.one("lane:" + lane)->mapToScene(QPointF()).y(); };
    for (const QString &lane : lanes)
        EXPECT_EQ(top(lane), top("open")) << lane.toStdString();
    EXPECT_EQ(model()->geometry().lanes.size(), 4);
    EXPECT_EQ(model()->geometry().cards.size(), 6) << "every card wrote its frame";

    // Window and root are both resized, as the lanes take their width from the root and the
    // picture needs the window to match.
    host.window()->resize(760, 1000);
    host.root()->setSize(QSizeF(760, 1000));
    // The new layout may come later than the resize. Once the third lane lies below the first, the
    // other two are checked against their row partners.
    ASSERT_TRUE(waitUntil([&] { return top("in_review") > top("open"); }));
    EXPECT_EQ(top("in_progress"), top("open"));
    EXPECT_EQ(top("done"), top("in_review"));
    ASSERT_FALSE(host.shoot("board-two-rows.png").isNull());
    EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join('\n').toStdString();
}

TEST_F(TaskViewsRender, TheCardsShowTheirTaskAndTheActionsOnHover)
{
    ASSERT_TRUE(loadBoard({1240, 640}));
    QQuickItem *untitled = card("ops/0");
    ASSERT_TRUE(untitled);
    EXPECT_EQ(host.one("cardText", untitled)->property("text").toString(), "Untitled task");
    EXPECT_EQ(host.one("noteChipTitle", untitled)->property("text").toString(), "Untitled recording");
    EXPECT_FALSE(host.one("cardAvatar", untitled)->isVisible());
    QQuickItem *shipped = card("wk/4");
    EXPECT_TRUE(host.one("cardText", shipped)->property("font").value<QFont>().strikeOut());
    QQuickItem *grace = card("wk/2");
    // The seeded assignee is "  Grace  ", so the avatar gets the name trimmed.
    EXPECT_EQ(host.one("cardAvatar", grace)->property("name").toString(), "Grace");

    QQuickItem *actions = host.one("cardActions", grace);
    // The actions exist before the hover and are merely transparent, hence the check on opacity
    // and not on visibility.
    EXPECT_EQ(actions->opacity(), 0);
    host.hover(grace);
    ASSERT_TRUE(waitUntil([&] { return actions->opacity() == 1; }));
    EXPECT_EQ(host.one("cardActions", untitled)->opacity(), 0) << "only the card under the pointer";

    // The menu: choosing "In Review" moves the card to the end of that lane.
    host.click(actions, QPointF(actions->width() / 2, actions->height() / 2));
    QQuickItem *row = nullptr;
    // The menu row is found by type and text. It is reset on each attempt so that an item from an
    // earlier pass is not kept, and its height must be above zero because the click point is
    // computed from it.
    ASSERT_TRUE(waitUntil([&] {
        row = nullptr;
        for (QQuickItem *item : host.all(QString()))
            if (item->inherits("QQuickMenuItem") && item->property("text").toString() == "In Review"
                && item->isVisible())
                row = item;
        return row != nullptr && row->height() > 0;
    }));
    ASSERT_FALSE(host.shoot("actions-menu.png").isNull());
    host.click(row, QPointF(row->width() / 2, row->height() / 2));
    // The lane starts with wk/3 alone, so two entries with wk/2 last means the card was appended.
    ASSERT_TRUE(waitUntil([&] {
        const auto &entries = model()->lane("in_review")->entries();
        return entries.size() == 2 && entries.last().task.id() == "wk/2";
    }));
    // Settling comes before reading the requests. A single PATCH also shows that hovering and
    // opening the menu sent nothing.
    ASSERT_TRUE(server.settle(*store));
    EXPECT_EQ(server.sent, (QStringList{"PATCH /v1/tasks/wk/2"}));
}

TEST_F(TaskViewsRender, ADragShowsTheGapAndTheFloatingCard)
{
    ASSERT_TRUE(loadBoard({1240, 640}));
    QQuickItem *booked = card("wk/1");
    QQuickItem *review = host.one("lane:in_review");
    ASSERT_TRUE(booked && review);
    // Measured before the press, so the gap is compared with the card at rest.
    const double bookedHeight = booked->height();
    const QPoint from = centre(booked).toPoint();
    // A point 40 below the lane's top, where the drop lands ahead of wk/3.
    const QPoint to = review->mapToScene(QPointF(review->width() / 2, 40)).toPoint();
    QTest::mousePress(host.window(), Qt::LeftButton, {}, from);
    // The pointer travels in twelve steps, as a drag begins only after some movement. The last
    // step, i = 12, adds the full difference and ends exactly on `to`.
    for (int i = 1; i <= 12; ++i)
        QTest::mouseMove(host.window(), from + (to - from) * i / 12);
    ASSERT_TRUE(waitUntil([&] { return model()->dragging() && model()->lane("in_review")->targeted(); }));
    QQuickItem *gap = host.one("laneGap", review);
    ASSERT_TRUE(gap && gap->isVisible());
    EXPECT_EQ(gap->height(), bookedHeight) << "the gap is the card's height";
    EXPECT_TRUE(host.one("cardInHand")->isVisible());
    // The drag keeps one cursor on the stack while it lasts. The depth has to be back at 0 after
    // the release, or the drag's cursor would stay behind.
    EXPECT_EQ(cursors.depth(), 1);
    // The lane was seeded with wk/0 and wk/1, and wk/1 is now in hand.
    EXPECT_EQ(model()->lane("open")->count(), 1) << "its own lane counts one fewer";
    ASSERT_FALSE(host.shoot("board-drag.png").isNull());

    QTest::mouseRelease(host.window(), Qt::LeftButton, {}, to);
    ASSERT_TRUE(waitUntil([&] { return !model()->dragging(); }));
    EXPECT_EQ(cursors.depth(), 0);
    EXPECT_FALSE(host.one("cardInHand")->isVisible());
    ASSERT_TRUE(server.settle(*store));
    EXPECT_EQ(server.sent, (QStringList{"PATCH /v1/tasks/wk/1"}));
    // Here the drop point decides the place, unlike the menu's move, which goes to the end of the
    // lane.
    EXPECT_EQ(model()->lane("in_review")->entries().first().task.id(), "wk/1") << "in front of the first card";
}

TEST_F(TaskViewsRender, EmptyLanesSayNoTasks)
{
    // Reusing the seeded note ids replaces their tasks. The store has to load again before
    // loadBoard, which waits for as many cards as the store holds, now one.
    server.putNote("wk", "Weekly", {taskJson("Only one", "open")});
    server.putNote("ops", "Ops", {});
    runTask(store->load());
    ASSERT_EQ(store->tasks().size(), 1);
    ASSERT_TRUE(loadBoard({1240, 420}));
    int empty = 0;
    // Hidden labels are found too, so each adds its visibility as 0 or 1. Four lanes with one task
    // between them leave three.
    for (QQuickItem *e : host.all("laneEmpty"))
        empty += e->isVisible();
    EXPECT_EQ(empty, 3);
    ASSERT_FALSE(host.shoot("board-empty-lanes.png").isNull());
}

TEST_F(TaskViewsRender, TheDuePopoverCommitsTheDayInTheLocalCalendar)
{
    ASSERT_TRUE(loadBoard({1240, 700}));
    QQuickItem *booked = card("wk/1");
    QQuickItem *due = host.one("cardDue", booked);
    host.click(due, QPointF(due->width() / 2, due->height() / 2));
    QQuickItem *done = nullptr;
    // The button must have a width before the click, since the click point is half of it.
    ASSERT_TRUE(waitUntil([&] {
        done = host.one("doneButton");
        return done && done->isVisible() && done->width() > 0;
    }));
    EXPECT_TRUE(host.one("clearButton")->isVisible()) << "a stored day can be cleared";
    ASSERT_FALSE(host.shoot("due-popover.png").isNull());
    host.click(done, QPointF(done->width() / 2, done->height() / 2));
    // This wait also serves the second half: the next popover's button has the same name, and the
    // lookup there must not find this one.
    ASSERT_TRUE(waitUntil([&] { return !host.one("doneButton"); })) << "Done closes the popover";
    ASSERT_TRUE(server.settle(*store));
    // Position 1 in the store is wk/1, seeded with day(3), so the popover opened on the stored day
    // and not on today.
    EXPECT_EQ(store->tasks().at(1).dueDate, day(3)) << "Done untouched keeps the stored day";

    // A task with only a hint opens on today without Clear.
    QQuickItem *grace = card("wk/2");
    QQuickItem *hinted = host.one("cardDue", grace);
    host.click(hinted, QPointF(hinted->width() / 2, hinted->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return host.one("doneButton") && host.one("doneButton")->isVisible(); }));
    EXPECT_FALSE(host.one("clearButton")->isVisible());
    host.click(host.one("doneButton"), QPointF(10, 10));
    ASSERT_TRUE(waitUntil([&] { return store->tasks().at(2).dueDate == day(0); })) << "Done untouched commits today";
}

TEST_F(TaskViewsRender, TheControlsSheet)
{
    // No store takes part here. The root's two counters record the signals, so the effect of a
    // click can be read back as a number.
    const QByteArray sheet = R"(
Rectangle {
    color: "#161618"
    property int toggles: 0
    property int opens: 0
    Column {
        x: 20; y: 20
        spacing: 12
        Row {
            spacing: 8
            TaskBadge { text: "Lit"; tone: "lit" }
            TaskBadge { text: "Strong"; tone: "strong" }
            TaskBadge { text: "Plain"; tone: "plain"; symbol: "clock" }
            TaskBadge { text: "Quiet"; tone: "quiet" }
            TaskBadge { text: "Outline"; tone: "outline" }
        }
        Row {
            spacing: 8
            PriorityBadge { objectName: "high"; priority: "high" }
            PriorityBadge { objectName: "capital"; priority: "High" }
            StatusBadge { objectName: "progress"; status: "in_progress" }
            StatusBadge { objectName: "review"; status: "in_review" }
            StatusBadge { objectName: "open"; status: "open" }
        }
        Row {
            spacing: 12
            TaskCheckbox { objectName: "unticked"; onToggle: toggles++ }
            TaskCheckbox { objectName: "ticked"; checked: true }
            TaskCheckbox { objectName: "disabled"; checked: true; disabled: true; onToggle: toggles++ }
        }
        NoteChip {
            objectName: "longChip"
            width: 220
            title: "  A very long note title that cannot possibly fit on one line of this chip  "
            onOpen: opens++
        }
    }
}
)";
    ASSERT_TRUE(host.load(sheet, {560, 220}));
    // The badges match the exact text: "high" shows while "High" stays hidden, and the status
    // "open" has no badge at all.
    EXPECT_TRUE(host.one("high")->isVisible());
    EXPECT_FALSE(host.one("capital")->isVisible());
    EXPECT_TRUE(host.one("progress")->isVisible());
    EXPECT_TRUE(host.one("review")->isVisible());
    EXPECT_FALSE(host.one("open")->isVisible());

    QQuickItem *unticked = host.one("unticked");
    host.click(unticked, QPointF(8.5, 8.5));
    EXPECT_EQ(host.root()->property("toggles").toInt(), 1);
    EXPECT_FALSE(unticked->property("checked").toBool()) << "the owner ticks it, not the click";
    // From (8.5, 8.5) to (1, 1) is 7.5 both ways, about 10.6 in a straight line. The click area is
    // therefore round and does not fill the item's square.
    host.click(unticked, QPointF(1, 1));
    EXPECT_EQ(host.root()->property("toggles").toInt(), 1) << "the corner is outside the circle";
    // This box has the same onToggle handler as the first, so an unchanged count shows that the
    // click was dropped.
    host.click(host.one("disabled"), QPointF(8.5, 8.5));
    EXPECT_EQ(host.root()->property("toggles").toInt(), 1);
    EXPECT_EQ(host.one("disabled")->opacity(), 0.5);

    QQuickItem *chip = host.one("longChip");
    EXPECT_EQ(chip->height(), 22);
    QQuickItem *title = host.one("noteChipTitle", chip);
    // Both checks are needed: the long title has to be cut off, and it must not wrap to a second
    // line inside the 220 wide chip.
    EXPECT_TRUE(title->property("truncated").toBool());
    EXPECT_EQ(title->property("lineCount").toInt(), 1);
    // The y of 11 is the middle of the chip's height of 22.
    host.click(chip, QPointF(20, 11));
    EXPECT_EQ(host.root()->property("opens").toInt(), 1);
    ASSERT_FALSE(host.shoot("controls.png").isNull());
    EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join('\n').toStdString();
}
