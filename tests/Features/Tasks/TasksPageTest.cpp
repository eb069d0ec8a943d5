// The Tasks page's rules and state: the assignee filter and its options,
// the tiles, the list's filters, states and rows, the filter row's
// arrangement, the add-task dialog's options and body; then the page and
// the dialog over a real store and the stand-in's tasks service, and the
// opening of a task's note in the app or on the web.

#include "AdaToken.h"
#include "Features/Notes/NotesStore.h"
#include "Features/Shell/Navigation.h"
#include "Features/Tasks/AddTaskDialog.h"
#include "Features/Tasks/TaskBoard.h"
#include "Features/Tasks/TasksPage.h"
#include "Features/Tasks/TasksPageRules.h"
#include "Platform/Sim/SimServices.h"
#include "Support/ModelRoles.h"
#include "TasksServerFixture.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace Velto::Testing;
namespace R = Velto::TasksPageRules;

namespace {

// The title is made from the note id, so note "x" is called "Note x", which the search cases rely
// on. An assignee or priority left out stays absent and does not become an empty string.
TaskItem make(const char *note, int index, const char *text, const char *status = "open",
              std::optional<QString> assignee = std::nullopt, std::optional<QString> priority = std::nullopt)
{
    TaskItem t;
    t.noteId = QLatin1String(note);
    t.noteTitle = QStringLiteral("Note ") + QLatin1String(note);
    t.index = index;
    t.text = QString::fromUtf8(text);
    t.status = QLatin1String(status);
    t.assignee = assignee;
    t.priority = priority;
    return t;
}

// A task without text gives an empty string, so the result keeps one entry per task and still
// lines up with the input.
QStringList texts(const QList<TaskItem> &tasks)
{
    QStringList out;
    for (const TaskItem &t : tasks)
        out << t.text.value_or(QString());
    return out;
}

QStringList ids(const QList<R::Option> &options)
{
    QStringList out;
    for (const R::Option &o : options)
        out << o.id;
    return out;
}

} // namespace

// "Ada" and "  ada\t" become one option, shown in the spelling that came first. Choosing it in any
// case finds the tasks of both spellings.
TEST(TasksPageRules, AssigneeOptionsMergeCaseAndOfferUnassignedOnlyForBlankOnes)
{
    const QList<TaskItem> tasks{make("a", 0, "one", "open", QStringLiteral("Ada")),
                                make("a", 1, "two", "open", QStringLiteral("  ada\t")),
                                make("a", 2, "three", "open", QStringLiteral("Grace"))};
    EXPECT_EQ(ids(R::assigneeOptions(tasks)), (QStringList{"all", "Ada", "Grace"}));
    EXPECT_EQ(texts(R::forAssignee(tasks, "ADA")), (QStringList{"one", "two"})) << "one name whatever its case";

    // A missing assignee and one of nothing but white space must both count as unassigned. The
    // extra option then comes second, right after "all".
    for (const std::optional<QString> &blank : {std::optional<QString>(), std::optional<QString>(" \t ")}) {
        QList<TaskItem> more = tasks;
        more << make("b", 0, "four", "open", blank);
        const QList<R::Option> options = R::assigneeOptions(more);
        ASSERT_GE(options.size(), 2);
        EXPECT_EQ(options[1], (R::Option{"__unassigned__", "Unassigned"}));
        EXPECT_EQ(texts(R::forAssignee(more, "__unassigned__")), (QStringList{"four"}));
    }
    EXPECT_TRUE(R::forAssignee(tasks, "Alan").isEmpty()) << "a name no task has keeps nothing";
}

TEST(TasksPageRules, TilesFollowTheCounts)
{
    struct Case {
        TaskLogic::Counts counts;
        QString completed;
        std::optional<QString> hint;
        QString completion;
        double progress;
    };
    // With one task done and three open, completion is 1 / (3 + 1), or 25%. The empty counts must
    // give 0% and not divide by zero, and the hint appears only when the last count is above zero.
    const Case cases[] = {
        {{}, "0", std::nullopt, "0%", 0},
        {{3, 1, 0, 0}, "1", std::nullopt, "25%", 0.25},
        {{0, 3, 0, 3}, "3", QStringLiteral("+3 this week"), "100%", 1},
    };
    for (const Case &c : cases) {
        const QList<R::Tile> tiles = R::tiles(c.counts);
        // Fatal on purpose, because the checks below index the tiles and would read past the end
        // of a shorter list.
        ASSERT_EQ(tiles.size(), 4);
        EXPECT_EQ(tiles[0].label, "Open tasks");
        EXPECT_EQ(tiles[1].value, c.completed);
        EXPECT_EQ(tiles[1].hint, c.hint);
        EXPECT_EQ(tiles[2].symbol, "exclamationmark.triangle");
        EXPECT_EQ(tiles[3].value, c.completion);
        // Comparing doubles exactly works here because 0, 0.25 and 1 have exact binary forms.
        // Other fractions would need a tolerance.
        EXPECT_EQ(tiles[3].progress, c.progress);
    }
}

TEST(TasksPageRules, TheThreeFiltersKeepTheRightTasks)
{
    // Has a status, a priority and a due date that the last three queries would match. Their empty
    // results therefore show that the search leaves those fields out.
    TaskItem due = make("m", 3, "Plan the offsite", "in_review", QStringLiteral("Grace"), QStringLiteral("low"));
    due.dueDate = QStringLiteral("2025-03-09");
    // "High" on the third task differs from the filter's "high" only in case, and must not be
    // kept, because priorities are compared exactly.
    const QList<TaskItem> tasks{
        make("m", 0, "Send the deck", "open", QStringLiteral("Ada"), QStringLiteral("high")),
        make("m", 1, "Book a room", "done", std::nullopt, std::nullopt),
        make("x", 2, "Call Alan", "in_progress", QStringLiteral("Charles"), QStringLiteral("High")), due};
    struct Case {
        const char *status;
        const char *priority;
        const char *query;
        QStringList kept;
    };
    // Each case sets one filter and leaves the others open. A query of spaces alone counts as no
    // query, and the search ignores case.
    const Case cases[] = {
        {"all", "all", "", {"Send the deck", "Book a room", "Call Alan", "Plan the offsite"}},
        {"done", "all", "", {"Book a room"}},
        {"all", "high", "", {"Send the deck"}}, // exact, and no priority is dropped
        {"all", "all", "   ", {"Send the deck", "Book a room", "Call Alan", "Plan the offsite"}},
        {"all", "all", "DECK", {"Send the deck"}},
        {"all", "all", "charles", {"Call Alan"}}, // the owner
        {"all", "all", "note x", {"Call Alan"}},  // the meeting
        {"all", "all", "review", {}},             // never the status...
        {"all", "all", "2025-03", {}},            // ...nor the due date
        {"all", "all", "low", {}},                // nor the priority
    };
    for (const Case &c : cases) {
        R::ListFilters f;
        f.status = QLatin1String(c.status);
        f.priority = QLatin1String(c.priority);
        f.query = QLatin1String(c.query);
        EXPECT_EQ(texts(R::filtered(tasks, f)), c.kept) << c.status << ' ' << c.priority << " '" << c.query << "'";
    }
}

TEST(TasksPageRules, TheListStateAndClearingFilters)
{
    using S = R::ListState;
    // failed, store empty, tasks empty, groups empty
    EXPECT_EQ(R::listState(true, true, false, false), S::error) << "even with tasks handed in";
    // The error state needs both a failure and an empty store, so tasks loaded earlier stay on
    // screen when a later load fails.
    EXPECT_EQ(R::listState(true, false, false, false), S::list) << "a failed reload keeps the list";
    // No tasks are left before the list's own filters apply, as for a person who has none. The
    // store itself need not be empty for this.
    EXPECT_EQ(R::listState(false, false, true, true), S::noTasks);
    // There are tasks, but the filters leave no group to show, so the card offers to clear them.
    EXPECT_EQ(R::listState(false, false, false, true), S::noMatch);
    EXPECT_EQ(R::stateCard(S::noMatch).action, "Clear filters");
    EXPECT_EQ(R::stateCard(S::error).title, "Couldn't load tasks");

    R::ListFilters f{QStringLiteral("done"), QStringLiteral("high"), TaskLogic::GroupMode::due, QStringLiteral("x")};
    // The status, the priority and the query go back to their open values, while the grouping is a
    // choice of view and is kept.
    EXPECT_EQ(R::cleared(f), (R::ListFilters{"all", "all", TaskLogic::GroupMode::due, ""})) << "the grouping stays";
    EXPECT_EQ(R::groupFromId("owner"), TaskLogic::GroupMode::owner);
    // An unknown id falls back to grouping by meeting and is not an error.
    EXPECT_EQ(R::groupFromId("colour"), TaskLogic::GroupMode::meeting);
}

TEST(TasksPageRules, RowsCloseEachSectionWithoutAHairline)
{
    const QList<TaskLogic::Group> groups{
        {QStringLiteral("m1"), QStringLiteral("Weekly"), {make("m1", 0, "a"), make("m1", 1, "b")}},
        {QStringLiteral("m2"), QStringLiteral("Ops"), {make("m2", 0, "c")}}};
    // The second argument says that the groups are meetings, and it ends up in each row's
    // byMeeting flag.
    const QList<R::Row> rows = R::rows(groups, true);
    QStringList keys;
    for (const R::Row &r : rows)
        keys << r.key;
    // A header's key is "h:" and the group id, a task's is "t:" and its note id and index. The
    // keys are what tells one row from another.
    EXPECT_EQ(keys, (QStringList{"h:m1", "t:m1/0", "t:m1/1", "h:m2", "t:m2/0"}));
    // Only the very first header is marked so, and the header of the second group is not. The
    // header also carries the number of tasks under it.
    EXPECT_TRUE(rows[0].firstSection);
    EXPECT_EQ(rows[0].count, 2);
    EXPECT_FALSE(rows[3].firstSection);
    EXPECT_TRUE(rows[1].first && !rows[1].last);
    EXPECT_TRUE(rows[2].last) << "no hairline under the last row";
    EXPECT_TRUE(rows[4].first && rows[4].last) << "a one-task section has none";
    EXPECT_TRUE(rows[4].byMeeting) << "rows under a meeting leave out the chip";
}

TEST(TasksPageRules, TheFilterRowWrapsWhenItDoesNotFit)
{
    // The row stays on one line at exactly this width and wraps from one less.
    EXPECT_EQ(R::wideFilterWidth(), 742);
    EXPECT_TRUE(R::filtersOnOneLine(742));
    EXPECT_FALSE(R::filtersOnOneLine(741));
}

TEST(TasksPageRules, TheDialogsMeetingOptions)
{
    auto note = [](const char *id, std::optional<QString> title) {
        NoteSummary n;
        n.id = QLatin1String(id);
        n.title = title;
        n.status = QStringLiteral("ready");
        return n;
    };
    // The titles are padded, missing, blank and plain. Padding is trimmed off, and both the
    // missing and the blank title become "Untitled recording".
    const QList<NoteSummary> notes{note("a", QStringLiteral("  Weekly sync ")), note("b", std::nullopt),
                                   note("c", QStringLiteral("\t")), note("d", QStringLiteral("Design review"))};
    namespace A = R::AddTask;
    // The last argument tells whether the notes have been loaded, so an empty list reads as
    // loading before that and as a plain prompt afterwards.
    EXPECT_EQ(A::meetingOptions({}, "", "", false), (QList<R::Option>{{"", "Loading meetings"}}));
    EXPECT_EQ(A::meetingOptions({}, "", "", true), (QList<R::Option>{{"", "Select a meeting"}}));
    EXPECT_EQ(A::meetingOptions(notes, "", "", true), (QList<R::Option>{{"", "Select a meeting"},
                                                                        {"a", "Weekly sync"},
                                                                        {"b", "Untitled recording"},
                                                                        {"c", "Untitled recording"},
                                                                        {"d", "Design review"}}));
    // The search is trimmed, ignores case, and looks at the title as shown, so "untitled" finds
    // notes that have no title of their own.
    EXPECT_EQ(A::meetingOptions(notes, " untitled ", "a", true),
              (QList<R::Option>{{"b", "Untitled recording"}, {"c", "Untitled recording"}}))
        << "no placeholder once chosen; the filter hides the chosen one without dropping it";
    EXPECT_EQ(ids(A::meetingOptions(notes, "REVIEW", "", true)), (QStringList{"", "d"}));
    // The filter field appears from nine meetings on.
    EXPECT_FALSE(A::showsMeetingFilter(8));
    EXPECT_TRUE(A::showsMeetingFilter(9));
}

TEST(TasksPageRules, TheDialogSendsOnlyWhatWasGiven)
{
    namespace A = R::AddTask;
    // The arguments are the text, the chosen meeting and whether a create is under way. Text that
    // is only white space counts as none.
    EXPECT_FALSE(A::canSubmit("Send it", "", false));
    EXPECT_FALSE(A::canSubmit(" \t ", "n1", false));
    EXPECT_FALSE(A::canSubmit("Send it", "n1", true));
    EXPECT_TRUE(A::canSubmit("Send it", "n1", false));

    // The text is trimmed, while a blank assignee, a missing due date and the priority "none"
    // leave no key in the body at all.
    EXPECT_EQ(A::body("n1", "  Send it\t", "   ", std::nullopt, "none").toJson().toJson(),
              QByteArray(R"({"noteId":"n1","text":"Send it"})"));
    const NewTaskBody full = A::body("n1", "Send it", " Ada ", QStringLiteral("2025-03-09"), "high");
    EXPECT_EQ(full.assignee, "Ada");
    EXPECT_EQ(full.dueDate, "2025-03-09");
    EXPECT_EQ(full.priority, "high");
    EXPECT_EQ(A::dueText(std::nullopt, {}), "No due date");
}

// A new list of rows touches only what differs: an edit updates its own
// row, a narrower search removes rows without rebuilding the rest.
TEST(TaskListRows, AnEditRedrawsItsRowOnly)
{
    // The rows are the header at 0 and the tasks at 1 to 3, so a change to items[1] must be
    // reported for row 2.
    const QList<TaskLogic::Group> groups{
        {QStringLiteral("m1"), QStringLiteral("Weekly"), {make("m1", 0, "a"), make("m1", 1, "b"), make("m1", 2, "c")}}};
    TaskListRows model;
    model.setRows(R::rows(groups, true));
    // The spies are set up after the first setRows(), so filling the empty model is not counted.
    // They are not cleared later, so their counts add up over the steps below.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    QList<TaskLogic::Group> edited = groups;
    edited[0].items[1].priority = QStringLiteral("high");
    model.setRows(R::rows(edited, true));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 2);
    EXPECT_TRUE(inserted.isEmpty() && removed.isEmpty() && reset.isEmpty());

    QList<TaskLogic::Group> narrower = edited;
    // Taking out the first task also changes the header's count and makes the next task the first
    // of its section. Those rows may report a change, which is why only removals, insertions and
    // resets are checked here.
    narrower[0].items.removeAt(0);
    model.setRows(R::rows(narrower, true));
    EXPECT_EQ(removed.size(), 1);
    EXPECT_TRUE(inserted.isEmpty() && reset.isEmpty());
    EXPECT_EQ(model.rows(), R::rows(narrower, true));

    // Putting the task back must be a single insertion, and the model must then equal rows built
    // from scratch.
    model.setRows(R::rows(edited, true));
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(model.rows(), R::rows(edited, true));
}

namespace {

// Runs the models without any QML, over a store that has already loaded five tasks of two notes.
// The page host points to the store, the opener and the navigation, so it is declared last and
// destroyed first.
class TasksPageLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        // "Ada" and "  ada " are meant to count as one person, and the last task has no assignee,
        // so the filter's options include Unassigned.
        server.putNote("wk", "Weekly product sync",
                       {item("Send the notes", "open", "Ada"), item("Book the room", "done", "  ada "),
                        item("Draft pricing", "in_progress", "Grace"), item("Check numbers", "open", nullptr)});
        server.putNote("ops", "Ops review", {item("Rotate keys", "in_review", "Grace")}, 1);
        store = server.loadedStore();
        // A fatal failure in SetUp() keeps the test's body from running, so the tests can take the
        // five tasks for granted.
        ASSERT_EQ(store->tasks().size(), 5);
    }
    static QJsonObject item(const char *text, const char *status, const char *assignee)
    {
        QJsonObject o = TasksServer::item(text, status);
        if (assignee)
            o.insert("assignee", QString::fromUtf8(assignee));
        return o;
    }
    // Made on first use and then shared, because the store it points to exists only once SetUp()
    // has run.
    TasksPageHost *host()
    {
        if (!m_host)
            m_host = std::make_unique<TasksPageHost>(
                TasksPageDeps{store.get(), &notes, &opener, &server.clock, [] { return std::optional<User>(); },
                              &navigation, [this] { ++recordings; }, QUrl("https://web.example")});
        return m_host.get();
    }

    TasksServer server;
    std::unique_ptr<TasksStore> store;
    NotesStore notes{APIClient(Backend::BaseUrls::at(server.server.baseUrl()), &server.transport, &adaToken)};
    Platform::Sim::RecordingUrlOpener opener;
    Navigation navigation;
    int recordings = 0;
    std::unique_ptr<TasksPageHost> m_host;
};

QStringList rowKeys(const TaskListRows &rows)
{
    QStringList out;
    for (const R::Row &r : rows.rows())
        out << r.key;
    return out;
}

} // namespace

TEST_F(TasksPageLive, TheAssigneeFilterDrivesTheTilesTheListAndTheBoard)
{
    TasksPageModel page;
    page.setHost(host());
    TaskBoard board;
    board.setStore(store.get());
    // From here on the page hands the board its filtered tasks. The board still needs the store
    // given to it above.
    page.attachBoard(&board);
    EXPECT_EQ(page.mode(), "Kanban") << "every visit starts on the board";
    EXPECT_EQ(page.rows()->rowCount(), 0) << "no list rows on the board";
    // Grace and the merged Ada make two names, and the one task without an assignee adds
    // Unassigned.
    EXPECT_EQ(page.assigneeOptions().size(), 4) << "all, Unassigned, Ada, Grace";

    page.setAssignee("ADA");
    EXPECT_EQ(texts(page.tasks()), (QStringList{"Send the notes", "Book the room"}));
    EXPECT_EQ(texts(board.tasks()), texts(page.tasks())) << "the board shows the filtered tasks";
    // Tile 3 is the completion. One of Ada's two tasks is done, so it follows the chosen person
    // and not the whole store, where one in five is done.
    EXPECT_EQ(Testing::role(*page.tilesModel(), 3, "value").toString(), "50%");

    page.setMode("List");
    EXPECT_EQ(rowKeys(*page.rows()), (QStringList{"h:wk", "t:wk/0", "t:wk/1"}));
    page.pickGroup("owner");
    page.setQuery("zzz");
    EXPECT_EQ(page.listState(), "noMatch");
    // Empties the query but keeps the grouping by owner, and the rows come back.
    page.clearFilters();
    EXPECT_EQ(page.group(), "owner");
    EXPECT_EQ(page.query(), "");
    EXPECT_EQ(page.listState(), "list");

    // A deleted last task of the chosen person keeps the choice.
    page.setAssignee("Grace");
    page.setQuery("");
    // Loops over a copy, because each removal changes the page's own list while the loop is
    // running.
    for (const TaskItem &t : QList<TaskItem>(page.tasks()))
        store->remove(t);
    ASSERT_TRUE(server.settle(*store));
    // Grace has no tasks left, but the choice must not jump back to "all", which would suddenly
    // show other people's tasks.
    EXPECT_EQ(page.assignee(), "Grace");
    EXPECT_TRUE(page.tasks().isEmpty());
    EXPECT_EQ(Testing::role(*page.tilesModel(), 0, "value").toString(), "0");
    // The store still holds Ada's tasks and the unassigned one. The state goes by the tasks of the
    // chosen person.
    EXPECT_EQ(page.listState(), "noTasks");
    page.runStateAction();
    EXPECT_EQ(recordings, 1) << "the empty card's Record";
}

TEST_F(TasksPageLive, ARowActsOnItsOwnTaskWhateverTheOrder)
{
    TasksPageModel page;
    page.setHost(host());
    page.setMode("List");
    page.pickGroup("owner");
    // A copy taken before the edit, so the iterator below stays valid when the model's rows are
    // replaced.
    const QList<R::Row> rows = page.rows()->rows();
    // Looks the task up by its id, because grouping by owner puts the rows in another order than
    // the service's.
    const auto draft = std::find_if(rows.begin(), rows.end(), [](const R::Row &r) { return r.task.id() == "wk/2"; });
    ASSERT_NE(draft, rows.end());
    QSignalSpy changed(page.rows(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(page.rows(), &QAbstractItemModel::modelReset);
    store->setPriority(draft->task, QStringLiteral("high"));
    ASSERT_TRUE(server.settle(*store));
    // The path holds the task's own note and index, so the request does not depend on where the
    // row stood in the list.
    EXPECT_EQ(server.sent, (QStringList{"PATCH /v1/tasks/wk/2"}));
    EXPECT_TRUE(reset.isEmpty());
    ASSERT_FALSE(changed.isEmpty());
    // The edit may be reported more than once, for instance on the change and again on the reply.
    // What matters is that every report is for this task's row.
    for (const QList<QVariant> &signal : changed)
        EXPECT_EQ(page.rows()->rows().at(signal[0].value<QModelIndex>().row()).task.id(), "wk/2");
}

TEST_F(TasksPageLive, ANoteOpensInTheAppOnlyWhenTheNotesStoreHoldsIt)
{
    NoteSummary held;
    held.id = QStringLiteral("wk");
    held.status = QStringLiteral("ready");
    // Puts a single note into the notes store by hand, so "wk" is known there and any other id is
    // not.
    notes.remember(held);
    host()->openNote("wk");
    ASSERT_TRUE(navigation.noteRequest());
    EXPECT_EQ(navigation.noteRequest()->id, "wk");
    // The request remembers the Tasks page, so the notes page can lead back to it.
    EXPECT_EQ(navigation.noteRequest()->returnTo, Page::tasks);
    EXPECT_EQ(navigation.page(), Page::notes);
    // Cleared so that the last check can tell whether the second call made a new request.
    navigation.setNoteRequest(std::nullopt);
    EXPECT_TRUE(opener.opened.isEmpty());
    host()->openNote("ops/../x");
    // The slashes in the id are written as %2F. Left as they are, "ops/../x" would split into
    // several path segments and lead to a different address.
    EXPECT_EQ(opener.opened, (QList<QUrl>{QUrl("https://web.example/dashboard/notes/ops%2F..%2Fx")}))
        << "the id stays one path segment";
    EXPECT_FALSE(navigation.noteRequest());
}

TEST_F(TasksPageLive, TheDialogAddsATaskAndClosesOnlyOnSuccess)
{
    AddTaskDialogModel dialog;
    dialog.setStore(store.get());
    // Starts loading the notes the dialog offers, which is why the test waits for them next.
    dialog.start();
    ASSERT_TRUE(waitUntil([&] { return store->notesLoaded(); }));
    // Two meetings are below the nine from which the filter field is shown.
    EXPECT_FALSE(dialog.showsFilter());
    QSignalSpy added(&dialog, &AddTaskDialogModel::added);

    // The first create fails with a sentence, the second with a code.
    server.service->fail("POST", "ops", 1, Standin::TasksService::Failure::sentence);
    server.service->fail("POST", "ops", 2, Standin::TasksService::Failure::code);
    dialog.setNoteId("ops");
    dialog.setText("  Share the runbook ");
    // A blank name must be left out of the request, so the created task ends up with no assignee.
    dialog.setAssignee(" ");
    // A sentence from the service is shown word for word, while a bare code is replaced by a
    // general message.
    for (const char *expected : {Standin::TasksService::failureSentence, "Could not add that task."}) {
        dialog.submit();
        // Checked right after submit() returns, so the saving state has to be set before any reply
        // arrives. It is also what blocks a second create.
        EXPECT_TRUE(dialog.saving());
        EXPECT_EQ(dialog.submitText(), "Adding");
        EXPECT_FALSE(dialog.canSubmit()) << "one create at a time";
        ASSERT_TRUE(waitUntil([&] { return !dialog.saving(); }));
        EXPECT_TRUE(added.isEmpty()) << "a failure keeps the dialog open";
        EXPECT_EQ(store->lastErrorText(), QString::fromUtf8(expected));
        EXPECT_EQ(dialog.text(), "  Share the runbook ") << "with every input";
        // Empties the error so that the next pass reads the text of its own failure and not the
        // one left from before.
        store->clearError();
    }
    // Neither failure applies to this third try. The inputs were kept, so the same dialog can
    // submit again without anything being entered anew.
    dialog.submit();
    ASSERT_TRUE(waitUntil([&] { return !added.isEmpty(); }));
    // The text was trimmed for the request only, as the dialog itself kept the spaces typed.
    EXPECT_EQ(store->tasks().last().text, "Share the runbook") << "on the page when the dialog closes";
    EXPECT_EQ(store->tasks().last().assignee, std::nullopt);
}
