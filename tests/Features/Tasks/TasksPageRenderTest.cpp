// The Tasks page drawn offscreen, each view to a PNG under tasks-page-shots/
// in this build folder, over a real store and the stand-in's tasks service:
// Kanban and List, each grouping, the error, empty and no-match cards, the
// narrow filter row, the search field's keys, and the add-task dialog with
// its meeting filter and due popover, adding a task that then shows.

#include "../Notes/ViewHost.h"
#include "AdaToken.h"
#include "Features/Notes/NotesStore.h"
#include "Features/Tasks/AddTaskDialog.h"
#include "Features/Tasks/TasksPage.h"
#include "Features/Tasks/TasksPageRules.h"
#include "Platform/Sim/SimCursorStack.h"
#include "Platform/Sim/SimServices.h"
#include "Support/Animations.h"
#include "TasksServerFixture.h"

#include <VeltoQmlPlugins.h>

#include <gtest/gtest.h>

#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

using namespace Velto;
using namespace Velto::Testing;

namespace {

/// Types `text` into the window's focused item, a key at a time.
void type(QWindow *window, const char *text)
{
    // Each byte becomes one key click, so this suits plain ASCII text. The caller must see to the
    // focus first, or the keys reach no field.
    for (const char *c = text; *c; ++c)
        QTest::keyClick(window, *c);
}

// The imports are not here, as ViewHost gets them in the fixture's constructor. Both properties
// start out null and are filled by loadPage(), and page() finds the page by its objectName.
const QByteArray kPage = R"(
Rectangle {
    property var host: null
    property var cursors: null
    color: "#161618"
    TasksPage {
        objectName: "page"
        anchors.fill: parent
        host: parent.host
        cursors: parent.cursors
    }
}
)";

// SetUp() starts the service, a test then seeds it, and loadPage() builds the store, the page host
// and the scene in that order. Members are destroyed in reverse order of declaration, so the scene
// in `host` goes first, while the page host, the store and the server it reaches are still there.
class TasksPageRender : public ::testing::Test {
protected:
    TasksPageRender()
        : host("import QtQuick\nimport Velto.Design\nimport Velto.Tasks\n", QStringLiteral("tasks-page-shots"))
    {
    }
    void SetUp() override { ASSERT_TRUE(server.start()); }

    void seed()
    {
        // A null priority or assignee leaves its key out of the JSON altogether, which is not the
        // same as sending an empty string.
        auto item = [](const char *text, const char *status, const char *priority, const char *assignee) {
            QJsonObject o = TasksServer::item(text, status);
            if (priority)
                o.insert("priority", QLatin1String(priority));
            if (assignee)
                o.insert("assignee", QString::fromUtf8(assignee));
            return o;
        };
        // One of the four seeded tasks is done, which gives the 25% the Completion tile is checked
        // for.
        server.putNote("wk", "Weekly product sync",
                       {item("Send the launch notes to the whole team", "open", "high", "Ada Lovelace"),
                        item("Book the review room", "done", "medium", nullptr),
                        item("Draft the pricing page", "in_progress", "low", "  Grace  ")});
        // An empty title and an empty text bring out the fallbacks, such as "Untitled task" on the
        // row.
        server.putNote("ops", "", {item("", "in_review", nullptr, "Charles")}, 1);
        // Eight notes without tasks bring the total to ten, enough for the add-task dialog to show
        // its meeting filter, which needs more than eight.
        for (int i = 0; i < 8; ++i)
            server.putNote(QByteArray("n" + QByteArray::number(i)).constData(),
                           QByteArray("Customer call " + QByteArray::number(i)).constData(), {}, 2 + i);
    }
    /// The page over the store, once its first load has ended.
    bool loadPage(QSize size = {1400, 1000})
    {
        store = std::make_unique<TasksStore>(
            APIClient(Backend::BaseUrls::at(server.server.baseUrl()), &server.transport, &adaToken), &server.clock);
        // The page host keeps plain pointers to the store and the other members, so they must
        // outlive it. There is no signed-in user and no navigation here, and the last callback
        // counts requests to record.
        pageHost = std::make_unique<TasksPageHost>(TasksPageDeps{store.get(), &notes, &opener, &server.clock,
                                                                 [] { return std::optional<User>(); }, nullptr,
                                                                 [this] { ++recordings; }});
        if (!host.load(kPage, size,
                       {{"host", QVariant::fromValue<QObject *>(pageHost.get())},
                        {"cursors", QVariant::fromValue<QObject *>(&cursors)}}))
            return false;
        // False means that the scene did not load or that the first load did not end within 20
        // seconds. A load that ended in failure still returns true, which the error card's test
        // relies on.
        return waitUntil([&] { return page() && page()->loaded(); }, std::chrono::seconds(20));
    }
    // Null until the scene holds the page item, and also if its "page" property is some other
    // type. The model is looked up again on each call, so no pointer is kept.
    TasksPageModel *page() const
    {
        QQuickItem *item = host.one("page");
        return item ? qobject_cast<TasksPageModel *>(item->property("page").value<QObject *>()) : nullptr;
    }
    bool settled() { return waitForAnimations(host.window(), std::chrono::seconds(15)); }
    // Waits for running animations so the picture does not catch a transition halfway. An ASSERT
    // in here leaves only this helper, so the test itself carries on after a failed shot.
    void shoot(const char *file)
    {
        ASSERT_TRUE(settled());
        ASSERT_FALSE(host.shoot(QString::fromLatin1(file)).isNull()) << file;
    }

    TasksServer server;
    std::unique_ptr<TasksStore> store;
    NotesStore notes{APIClient(Backend::BaseUrls::at(server.server.baseUrl()), &server.transport, &adaToken)};
    Platform::Sim::RecordingUrlOpener opener;
    Platform::Sim::SimCursorStack cursors;
    std::unique_ptr<TasksPageHost> pageHost;
    int recordings = 0;
    ViewHost host;
};

} // namespace

// A single scene goes through all the views, so the steps depend on each other: the list is
// grouped by meeting first, and the loop then changes the grouping.
TEST_F(TasksPageRender, KanbanThenTheListInEachGrouping)
{
    seed();
    ASSERT_TRUE(loadPage());
    ASSERT_TRUE(waitUntil([&] { return host.one("tasksBoard") != nullptr; }));
    EXPECT_FALSE(host.one("tasksLoading")->isVisible());
    EXPECT_EQ(host.one("tile:Completion")->property("value").toString(), "25%");
    EXPECT_EQ(host.one("tile:Completed")->property("hint").isNull(), true) << "nothing completed this week";
    shoot("page-kanban.png");

    // The list's rows are made after the switch, hence the wait for a row before anything in the
    // list is looked up.
    page()->setMode("List");
    ASSERT_TRUE(waitUntil([&] { return host.one("row:wk/0") != nullptr; }));
    EXPECT_TRUE(host.one("listFilters")->isVisible());
    ASSERT_TRUE(waitUntil([&] { return host.one("addTask")->mapToScene(QPointF()).y() > 0; }))
        << "the top of the page stays in view as the filter row comes";
    QQuickItem *weekly = host.one("section:wk");
    ASSERT_TRUE(weekly);
    EXPECT_TRUE(host.one("meetingHeader", weekly)->isVisible()) << "a meeting's title opens it";
    // Each row has its own items of the same names, so the second argument limits the search to
    // the row meant.
    EXPECT_FALSE(host.one("rowNote", host.one("row:wk/0"))->isVisible()) << "no chip under its own meeting";
    EXPECT_FALSE(host.one("rowHairline", host.one("row:wk/2"))->isVisible()) << "the section's last row";
    EXPECT_TRUE(host.one("rowHairline", host.one("row:wk/0"))->isVisible());
    EXPECT_EQ(host.one("rowTitle", host.one("row:ops/0"))->property("text").toString(), "Untitled task");
    // Task wk/1 is the seeded one that is done, and a done task's title is struck out.
    EXPECT_TRUE(host.one("rowTitle", host.one("row:wk/1"))->property("font").value<QFont>().strikeOut());
    QQuickItem *header = host.one("meetingHeader", weekly);
    // This fixture puts nothing into the notes store, so the click ends at the URL opener, which
    // records the address instead of launching a browser.
    host.click(header, QPointF(10, header->height() / 2));
    EXPECT_EQ(opener.opened.size(), 1) << "a note the notes store lacks opens on the web";
    // The rows of each grouping are made anew where the pointer clicked: a
    // note chip that came under it would open its tooltip half a second
    // later, on a busy machine while its row is already being replaced.
    host.moveAway();
    shoot("page-list-meeting.png");

    for (const char *group : {"owner", "due", "priority"}) {
        page()->pickGroup(QLatin1String(group));
        // The row's presence alone would prove nothing, since wk/0 is also there when grouped by
        // meeting. Its chip is hidden in that grouping, so a visible chip shows that the new rows
        // have come.
        ASSERT_TRUE(waitUntil([&] {
            return host.one("row:wk/0") && host.one("rowNote", host.one("row:wk/0"))->isVisible();
        })) << group
            << ": rows keep their chip";
        shoot((std::string("page-list-") + group + ".png").c_str());
    }
    // Warnings from the QML scene fail the test as well, so a broken binding shows up even when
    // the checks above pass.
    EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join('\n').toStdString();
}

TEST_F(TasksPageRender, TheStateCardsAndTheNarrowFilterRow)
{
    // The first load fails: the error card alone, and Retry loads again.
    server.service->malformNextList();
    // The fault must be set before loadPage(), because it spoils just the next list reply. The
    // seeded tasks are already on the service, so Retry finds them.
    seed();
    ASSERT_TRUE(loadPage());
    page()->setMode("List");
    ASSERT_TRUE(waitUntil([&] { return host.one("listState:error") != nullptr; }));
    EXPECT_FALSE(host.one("listFilters")->isVisible());
    shoot("page-error.png");
    // The button is looked up inside its own card, because the cards for the other states use the
    // same object name for theirs.
    QQuickItem *retry = host.one("stateAction", host.one("listState:error"));
    host.click(retry, QPointF(retry->width() / 2, retry->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return host.one("row:wk/0") != nullptr; }));

    // Nothing matches: the filter row stays, the card under it.
    page()->setQuery("zzz");
    ASSERT_TRUE(waitUntil([&] { return host.one("listState:noMatch") != nullptr; }));
    EXPECT_TRUE(host.one("listFilters")->isVisible());
    shoot("page-no-match.png");
    QQuickItem *clear = host.one("stateAction", host.one("listState:noMatch"));
    host.click(clear, QPointF(clear->width() / 2, clear->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return host.one("row:wk/0") != nullptr; }));

    // Narrow: the search goes under the pills at full width.
    host.window()->resize(760, 1000);
    // The root item is resized by hand along with the window. The filter row needs 742 to stay on
    // one line, and what a page 760 wide leaves for it is too little.
    host.root()->setSize(QSizeF(760, 1000));
    QQuickItem *search = host.one("taskSearch");
    // On one line the search sits at the top of the row with y at 0. The new arrangement comes
    // with a later layout pass, so the test waits for it to move down.
    ASSERT_TRUE(waitUntil([&] { return search->y() > 0; }));
    EXPECT_EQ(search->width(), host.one("listFilters")->width());
    shoot("page-list-narrow.png");

    // Escape empties the search and gives the focus up; the clear button
    // empties it and keeps it.
    QQuickItem *field = host.one("searchField");
    host.click(field, QPointF(10, field->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
    type(host.window(), "  ");
    EXPECT_EQ(page()->query(), "  ");
    ASSERT_TRUE(waitUntil([&] { return host.one("clearSearch")->isVisible(); })) << "spaces count";
    QQuickItem *clearSearch = host.one("clearSearch");
    host.click(clearSearch, QPointF(clearSearch->width() / 2, clearSearch->height() / 2));
    // Read right after the click without waiting, so the query has to be emptied while the click
    // is being handled.
    EXPECT_EQ(page()->query(), "");
    EXPECT_TRUE(field->hasActiveFocus());
    // No click on the field comes before this, as the clear button left the focus there. Without
    // that focus the keys would go nowhere.
    type(host.window(), "deck");
    QTest::keyClick(host.window(), Qt::Key_Escape);
    EXPECT_EQ(page()->query(), "");
    EXPECT_FALSE(field->hasActiveFocus());
    EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join('\n').toStdString();
}

// Nothing is seeded, so the first load succeeds with no tasks at all. The card's button must then
// reach the record callback given in loadPage(), exactly once.
TEST_F(TasksPageRender, NoTasksYet)
{
    ASSERT_TRUE(loadPage());
    page()->setMode("List");
    ASSERT_TRUE(waitUntil([&] { return host.one("listState:noTasks") != nullptr; }));
    shoot("page-no-tasks.png");
    QQuickItem *record = host.one("stateAction", host.one("listState:noTasks"));
    host.click(record, QPointF(record->width() / 2, record->height() / 2));
    EXPECT_EQ(recordings, 1);
}

TEST_F(TasksPageRender, TheDialogAddsATaskThatShowsOnThePage)
{
    seed();
    // The only meeting whose title holds "call 8", so the filter typed below leaves one match.
    server.putNote("n8", "Customer call 8", {}, 12);
    ASSERT_TRUE(loadPage());
    QQuickItem *add = host.one("addTask");
    host.click(add, QPointF(add->width() / 2, add->height() / 2));
    // Set by the wait below and owned by the dialog's card. It must not be used after the dialog
    // has closed, when the card is gone.
    AddTaskDialogModel *dialog = nullptr;
    // The loader's item is null until the dialog has been made. The wait also covers the notes,
    // because the meeting options are built from them.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem *loader = host.one("addTaskDialog");
        QQuickItem *card = loader ? loader->property("item").value<QQuickItem *>() : nullptr;
        dialog = card ? qobject_cast<AddTaskDialogModel *>(card->property("model").value<QObject *>()) : nullptr;
        return dialog && store->notesLoaded();
    }));
    ASSERT_TRUE(waitUntil([&] { return host.one("meetingFilter")->isVisible(); })) << "nine meetings and more";
    EXPECT_FALSE(host.one("submitButton")->isEnabled());

    QQuickItem *field = host.one("taskText");
    // The dialog moves the focus to its text field by itself, and type() depends on that.
    ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
    type(host.window(), "Share the runbook");
    QQuickItem *filter = host.one("meetingFilter");
    host.click(filter, QPointF(10, filter->height() / 2));
    type(host.window(), "call 8");
    EXPECT_EQ(dialog->noteOptions().size(), 2) << "the placeholder and one meeting";
    // The meeting is chosen through the model rather than by a click in the list of options.
    dialog->setNoteId("n8");
    QQuickItem *due = host.one("dueButton");
    host.click(due, QPointF(due->width() / 2, due->height() / 2));
    // The button exists only while the popover is open, so a null result is an expected state
    // here, and further down its absence means the popover has closed.
    ASSERT_TRUE(waitUntil([&] { return host.one("doneButton") && host.one("doneButton")->isVisible(); }));
    shoot("dialog-due.png");
    host.click(host.one("doneButton"), QPointF(10, 10));
    ASSERT_TRUE(waitUntil([&] { return !host.one("doneButton"); }));
    EXPECT_EQ(dialog->dueDate(), QDate::currentDate().toString(u"yyyy-MM-dd")) << "Done untouched commits today";
    // The expected text comes from the same formatter, so the test does not depend on how a date
    // is written. The next check rules out that the field still shows its placeholder.
    EXPECT_EQ(host.one("dueText")->property("text").toString(),
              TaskLogic::formatDue(dialog->dueDate(), {}).value_or(QString()));
    EXPECT_NE(host.one("dueText")->property("text").toString(), "No due date");
    shoot("dialog.png");

    QQuickItem *submit = host.one("submitButton");
    ASSERT_TRUE(submit->isEnabled());
    host.click(submit, QPointF(submit->width() / 2, submit->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return !host.one("taskText"); })) << "closed once the service took it";
    // The new task must already be at the end of the store's list when the dialog has closed,
    // before the list view is opened. As the first task of n8 it gets index 0, hence the row n8/0.
    EXPECT_EQ(store->tasks().last().noteId, "n8");
    page()->setMode("List");
    ASSERT_TRUE(waitUntil([&] { return host.one("row:n8/0") != nullptr; }));
    EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join('\n').toStdString();
}
