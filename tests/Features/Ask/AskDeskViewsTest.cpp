// The evidence desk and the conversations sheet through their view models
// and their views: tabs and counts, lists per turn state, hover focus and
// centring, what the cards ask for; the sheet over the stand-in's saved
// conversations with its search and rename editor. Pictures go to
// ask-shots/ in the build folder; every QML warning fails a test.

#include "AskStoreFixture.h"
#include "Features/Ask/AskConversationsModel.h"
#include "Features/Ask/AskDeskModel.h"
#include "Features/Ask/AskPageHost.h"
#include "Features/Shell/Navigation.h"
#include "Platform/Clock.h"
#include "Platform/Sim/SimServices.h"
#include "Support/Animations.h"
#include "Support/QmlLoadCheck.h"
#include "Support/RunTask.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace Velto::Testing {
namespace {

// The clock is pinned at 01:00 UTC on 6 March, which is 20:00 on 5 March in New York. Day labels
// therefore come out right only if the time zone is applied: "today" is the 5th, not the 6th. The
// locale is fixed as well, so "Mar 4" does not depend on the machine.
DateLabels::Context fixedContext()
{
    return {QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone("America/New_York"),
            QDateTime(QDate(2024, 3, 6), QTime(1, 0), QTimeZone::utc())};
}

/// An answer with everything the desk shows.
AskTurn richTurn()
{
    AskTurn turn;
    turn.question = "What happened this week?";
    turn.state = AskTurn::State::done();
    // Gives each source the same kind, date and snippet; the lines after the list then change
    // single fields, so each variation stands out. Only the note id, title, citation number and
    // people differ from the start.
    auto source = [](QString note, QString title, std::optional<qint64> index, QStringList people) {
        AskSource s;
        s.noteId = note;
        s.title = title;
        s.index = index;
        s.people = people;
        s.kind = "meeting";
        s.when = "2024-03-04";
        s.snippet = "We agreed to ship the reader on Friday and to keep the old export for a month.";
        return s;
    };
    // The first person appears in two sources, which makes the People count three rather than four
    // and gives one card two meetings. The last source has no citation number, the case in which
    // hovering must light nothing.
    turn.sources = {source("n1", "Launch review", 1, {"Ada Lovelace", "Grace Hopper"}),
                    source("n2", "Weekly sync", 2, {"Ada Lovelace"}),
                    source("n3", "Hiring plan", 3, {"Charles Babbage"}), source("n4", "Design critique", 4, {}),
                    source("n5", "Budget", std::nullopt, {})};
    // The two time fields are set on different sources and both must end up as a time on the card:
    // 65'000 ms reads 1:05, and 3'725'000 ms is 1 h 2 min 5 s, so 1:02:05.
    turn.sources[0].startMs = 65'000;
    turn.sources[1].atMs = 3'725'000;
    turn.sources[2].kind = "note";
    // The second link has no snippet and no address, so its card has to draw without them and
    // opening it has to do nothing.
    turn.links = {AskLink{"gmail", "m1", "Re: Launch review", "Thanks, the table looks right now.",
                          "https://mail.example.com/m1"},
                  AskLink{"drive", "f1", "Launch notes (shared)", {}, {}}};
    auto task = [](QString text, int i) {
        AskTask t;
        t.noteId = "n1";
        t.actionItemIndex = i;
        t.noteTitle = "Launch review";
        t.text = text;
        t.status = "open";
        return t;
    };
    // The three tasks cover the ways a due date can arrive: a plain date, a UTC timestamp and a
    // free-text hint. Their order matters, since tests address them by row, as in toggle(2) for
    // the press note.
    turn.tasks = {task("Send the deck to the board", 0), task("Book the room", 1), task("Write the press note", 2)};
    turn.tasks[0].assignee = "Ada";
    // One day before the fixed context's local date, so the badge reads "Overdue · Mar 4".
    turn.tasks[0].dueDate = "2024-03-04";
    turn.tasks[0].priority = "high";
    // 15:00 UTC is 10:00 on 5 March in New York, the fixed context's own day, so this one reads
    // "Due today" although the context's UTC date is already the 6th.
    turn.tasks[1].dueDate = "2024-03-05T15:00:00Z";
    turn.tasks[1].status = "done";
    turn.tasks[2].dueHint = "next week";
    turn.tasks[2].assignee = "Charles Babbage the Second";
    turn.tasks[2].priority = "medium";
    // One action of each drawing style: an e-mail with recipients, subject and body, a
    // find-and-replace edit, and a post whose payload is shown as it is. "to" is an array while
    // "cc" and "bcc" are plain strings, so both forms must be readable. The body has nine lines,
    // enough to exceed the six-line cut.
    turn.actions = {
        AskAction{"mail", "gmail_send", "Send the follow-up", "To Charles, copying Grace",
                  JSONValue::object({{"to", JSONValue::array({JSONValue::string("charles@example.com")})},
                                     {"cc", JSONValue::string("grace@example.com")},
                                     {"bcc", JSONValue::string("archive@example.com")},
                                     {"subject", JSONValue::string("Follow-up: Launch review")},
                                     {"body", JSONValue::string("Hi Charles,\n\nThanks for today.\nWe ship Friday.\n"
                                                                "The deck goes out Monday.\nThe room is booked.\n"
                                                                "Grace owns the export.\nMore next week.\nAda")}})},
        AskAction{"doc",
                  "google_doc_edit",
                  "Fix the date",
                  {},
                  JSONValue::object({{"mode", JSONValue::string("replace")},
                                     {"find", JSONValue::string("Thursday")},
                                     {"replace", JSONValue::string("Friday")}})},
        AskAction{"post", "slack_post", "Post in #launch", "A short update",
                  JSONValue::object(
                      {{"channel", JSONValue::string("#launch")}, {"text", JSONValue::string("We ship Friday.")}})},
    };
    return turn;
}

// Depth-first search through the visual children, starting with the root itself. It returns the
// first match in child order, hidden or not, so with several cards carrying the same name it
// yields the earliest one. Null means that nothing matched.
QQuickItem *find(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = find(child, name))
            return found;
    return nullptr;
}

// Unlike find, this walks the whole tree and counts only items that are effectively visible;
// isVisible is also false when an ancestor is hidden. It suits delegates in which each row may own
// a marker but only some show it.
int visibleNamed(QQuickItem *root, const QString &name)
{
    int n = root->objectName() == name && root->isVisible() ? 1 : 0;
    for (QQuickItem *child : root->childItems())
        n += visibleNamed(child, name);
    return n;
}

// The keys go to the window, which passes them to whichever item has active focus, so the editor
// must be focused first. Characters outside Latin-1 have no code here and cannot be typed this
// way.
void type(QWindow *window, const QString &text)
{
    for (QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// Records what the desk asks of its host. The callbacks made by deskDeps hold a reference to this
// object, so it must be declared before the desk and outlive it.
struct DeskCalls {
    QList<std::pair<QString, std::optional<qint64>>> opened;
    QStringList confirmed, dismissed, toggled;
    int collapsed = 0;
};

// Wires a desk to recorders instead of a real host. The opener may be null in tests that open no
// address. The context is handed over as a function rather than as a value.
AskDeskModel::Deps deskDeps(DeskCalls &calls, Platform::UrlOpener *opener)
{
    AskDeskModel::Deps deps;
    deps.opener = opener;
    deps.board = QUrl("https://app.example.com/dashboard/tasks");
    deps.context = fixedContext;
    deps.onOpenNote = [&calls](const QString &id, std::optional<qint64> at) { calls.opened << std::pair(id, at); };
    deps.onConfirm = [&calls](const AskAction &a) { calls.confirmed << a.id; };
    deps.onDismiss = [&calls](const AskAction &a) { calls.dismissed << a.id; };
    deps.onToggle = [&calls](const AskTask &t) { calls.toggled << t.text; };
    deps.onCollapse = [&calls] { ++calls.collapsed; };
    return deps;
}

// One desk is reused for all the cases, so each row also checks that nothing from the previous
// turn or tab lingers. The empty title is blank exactly where placeholders or real rows fill the
// tab.
TEST(AskDeskModelTest, ListsCountsPlaceholdersAndEmptyRowsFollowTheTurn)
{
    DeskCalls calls;
    AskDeskModel desk(deskDeps(calls, nullptr));
    struct Case {
        std::optional<AskTurn> turn;
        QString tab;
        bool placeholders;
        QString emptyTitle;
    };
    // A default-constructed turn stands for the earliest stage: no state is set, and Sources is
    // expected to show placeholders.
    AskTurn reading;
    AskTurn writing;
    writing.state = AskTurn::State::writing();
    AskTurn stopped;
    stopped.state = AskTurn::State::stopped();
    const QList<Case> cases{
        {std::nullopt, "Sources", false, "No sources yet"},
        {std::nullopt, "Tasks", false, "Nothing to do here yet"},
        {std::nullopt, "People", false, "Nobody named yet"},
        {reading, "Sources", true, ""},
        {writing, "Sources", true, ""},
        {writing, "Tasks", false, "Nothing to do here yet"},
        {writing, "People", false, "Nobody named yet"},
        {stopped, "Sources", false, "No sources yet"},
        {richTurn(), "Sources", false, ""},
        {richTurn(), "Tasks", false, ""},
        {richTurn(), "People", false, ""},
        {std::nullopt, "Elsewhere", false, "No sources yet"},
    };
    // Both the turn and the tab are set for every case, since placeholders and empty text depend
    // on the pair: a turn being written shows placeholders on Sources but plain empty text on
    // Tasks and People.
    for (const Case &c : cases) {
        desk.setTurn(c.turn);
        desk.setTab(c.tab);
        EXPECT_EQ(desk.placeholders(), c.placeholders) << c.tab.toStdString();
        EXPECT_EQ(desk.empty().value("title").toString(), c.emptyTitle) << c.tab.toStdString();
    }
    desk.setTurn(std::nullopt);
    EXPECT_TRUE(desk.counts().isEmpty());
    desk.setTurn(richTurn());
    // Each count adds up everything its tab lists: 5 sources + 2 links = 7, and 3 tasks + 3
    // actions = 6. People are counted once however many sources name them.
    EXPECT_EQ(desk.counts(), (QVariantMap{{"Sources", 7}, {"Tasks", 6}, {"People", 3}}));
    // The row model holds the five sources alone; links are part of the tab's count but not of
    // this list.
    EXPECT_EQ(desk.sources()->count(), 5);
    EXPECT_EQ(desk.people()->looks()[0]["name"].toString(), "Ada Lovelace");
    // The badge order is part of the expectation: assignee, then due date, then priority.
    EXPECT_EQ(desk.tasks()->looks()[0]["badges"].toStringList(),
              (QStringList{"Ada", "Overdue \u00B7 Mar 4", "High priority"}));
    EXPECT_EQ(desk.boardTitle(), "Open the Tasks board on app.example.com");
    // A turn with links only: its count is the links.
    AskTurn linksOnly;
    linksOnly.state = AskTurn::State::done();
    linksOnly.links = richTurn().links;
    desk.setTurn(linksOnly);
    desk.setTab("Sources");
    EXPECT_EQ(desk.counts()["Sources"].toInt(), 2);
    EXPECT_TRUE(desk.empty().isEmpty());
}

// The spy stays on for the whole sequence and must end with one signal, from enter(2) on the tab
// the desk starts with. Clearing the focus, focusing on other tabs and returning to Sources with
// focus 3 still set must all stay silent.
TEST(AskDeskModelTest, HoverLightsACitationAndCentresItOnSourcesOnly)
{
    DeskCalls calls;
    AskDeskModel desk(deskDeps(calls, nullptr));
    desk.setTurn(richTurn());
    QSignalSpy centred(&desk, &AskDeskModel::centre);
    desk.enter(2);
    EXPECT_EQ(desk.focus(), 2);
    // When the pointer moves between neighbouring cards, the new card's enter can come before the
    // old card's leave. A leave therefore clears the focus only if it names the card that holds
    // it.
    desk.leave(3);
    EXPECT_EQ(desk.focus(), 2) << "leaving another card leaves the focus";
    desk.leave(2);
    EXPECT_EQ(desk.focus(), -1);
    desk.enter(-1);
    EXPECT_EQ(desk.focus(), -1) << "a source without a number lights nothing";
    desk.setTab("People");
    desk.setFocus(1);
    desk.setTab("Tasks");
    desk.setFocus(3);
    desk.setTab("Sources");
    desk.setFocus(-1);
    ASSERT_EQ(centred.size(), 1);
    EXPECT_EQ(centred[0][0].toInt(), 2);
}

// Covers both ways out of a card: callbacks to the host for notes, confirmations and toggles, and
// the opener for addresses. Comparing the whole opened list also proves that the refused addresses
// left no entry.
TEST(AskDeskModelTest, CardsAskTheHostAndOpenOnlyWebAndMailAddresses)
{
    DeskCalls calls;
    Platform::Sim::RecordingUrlOpener opener;
    AskDeskModel desk(deskDeps(calls, &opener));
    AskTurn turn = richTurn();
    // The added links become rows 2 and 3, after the two that richTurn supplies.
    turn.links << AskLink{"drive", "f2", "Local", {}, "file:///home/ada/secret.txt"};
    turn.links << AskLink{
        "gmail", "m2", "Reply", {}, "mailto:ada@example.com?attach=/home/ada/secret.txt&bcc=eve@example.org"};
    turn.actions[0].status = AskAction::Status::done;
    turn.actions[0].link = "https://mail.example.com/sent/1";
    turn.actions[1].status = AskAction::Status::done;
    turn.actions[1].link = "vscode://open";
    desk.setTurn(turn);
    const QVariantMap first = desk.sources()->looks()[0];
    // The moment travels through the view as a plain number. 65'000 must come back unchanged,
    // while the value carried by a source without a time must come back as no time at all rather
    // than as zero.
    desk.openNote(first["noteId"].toString(), first["moment"].toDouble());
    // Row 4 is the source without a start time or citation number.
    const QVariantMap second = desk.sources()->looks()[4];
    desk.openNote(second["noteId"].toString(), second["moment"].toDouble());
    // A task reaches the host through the same callback as a source, with its note's id and no
    // time.
    desk.openTask(1);
    EXPECT_EQ(calls.opened, (QList<std::pair<QString, std::optional<qint64>>>{
                                {"n1", 65'000}, {"n5", std::nullopt}, {"n1", std::nullopt}}));
    desk.openLink(0);
    desk.openLink(1); // no address
    desk.openLink(2); // a file
    desk.openLink(3); // a mail link that names a file to attach
    desk.openActionLink("mail");
    desk.openActionLink("doc");
    desk.openBoard();
    // Six of the seven open calls could carry an address, but only four get through. The mail link
    // arrives reduced to its recipient, with both the attachment and the extra bcc dropped, and
    // the file and editor addresses are missing.
    EXPECT_EQ(opener.opened,
              (QList<QUrl>{QUrl("https://mail.example.com/m1"), QUrl("mailto:ada@example.com"),
                           QUrl("https://mail.example.com/sent/1"), QUrl("https://app.example.com/dashboard/tasks")}));
    desk.confirm("post");
    desk.dismiss("doc");
    // An id that matches no action is ignored; the callback must not run with an empty action.
    desk.confirm("gone");
    desk.toggle(2);
    desk.collapse();
    EXPECT_EQ(calls.confirmed, QStringList{"post"});
    EXPECT_EQ(calls.dismissed, QStringList{"doc"});
    EXPECT_EQ(calls.toggled, QStringList{"Write the press note"});
    EXPECT_EQ(calls.collapsed, 1);
}

// Rows are matched by key instead of being rebuilt, which is what lets a card keep its own state
// while the turn changes around it. A model reset, or a remove and insert of the same action,
// would break that.
TEST(AskDeskModelTest, RowsKeepTheirPlaceByKeyAsTheTurnChanges)
{
    DeskCalls calls;
    AskDeskModel desk(deskDeps(calls, nullptr));
    AskTurn turn = richTurn();
    desk.setTurn(turn);
    // The spies are attached after the first setTurn, so the rows inserted by that call are not
    // counted.
    QSignalSpy removed(desk.actions(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(desk.actions(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(desk.actions(), &QAbstractItemModel::dataChanged);
    turn.actions[2].status = AskAction::Status::running;
    turn.actions.removeAt(0);
    desk.setTurn(turn);
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(inserted.size(), 0);
    ASSERT_EQ(changed.size(), 1);
    // The changed action was at row 2 and moves to row 1 once the first is removed. The untouched
    // action between them must not report a change, hence a single dataChanged.
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 1);
    EXPECT_EQ(desk.actions()->looks()[1]["status"].toString(), "running");
}

// ---- the views ----

class AskDeskQml : public ::testing::Test {
protected:
    void SetUp() override
    {
        prepareEngine(engine);
        messages.watch(engine);
        window.setColor(QColor(24, 24, 28));
    }
    // The views are destroyed before the messages are checked, so a warning raised while they go
    // away also fails the test.
    void TearDown() override
    {
        items.clear();
        EXPECT_TRUE(messages.isEmpty()) << messages.text().toStdString();
    }
    // Creates a view from the module's resources, places it in the shared window and keeps
    // ownership in items. The properties are set only after creation, so the view's bindings first
    // run without them and must do so without a warning.
    QQuickItem *make(const char *file, const QVariantMap &props, QSizeF size)
    {
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Velto/Ask/") + QLatin1String(file)));
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
        // EXPECT does not stop the function, and ASSERT cannot be used in one that returns a
        // value. Aborting avoids going on with a null object.
        if (!component.isReady())
            std::abort();
        QObject *made = component.create(engine.rootContext());
        for (auto it = props.begin(); it != props.end(); ++it)
            made->setProperty(it.key().toUtf8(), it.value());
        auto *item = qobject_cast<QQuickItem *>(made);
        item->setParentItem(window.contentItem());
        item->setSize(size);
        window.resize(int(size.width()), int(size.height()));
        window.show();
        items.emplace_back(item);
        return item;
    }
    // Collects the text of everything visible, parents before children. A hidden item ends the
    // walk for its whole subtree, but text merely scrolled out of view is still included. The text
    // types are matched by class name, because their C++ classes are not public Qt API.
    static QStringList texts(QQuickItem *root)
    {
        QStringList out;
        if (!root->isVisible())
            return out;
        if (root->inherits("QQuickText") || root->inherits("QQuickTextEdit") || root->inherits("QQuickTextInput"))
            out << root->property("text").toString();
        for (QQuickItem *child : root->childItems())
            out << texts(child);
        return out;
    }
    // Waits for animations first so that the picture shows a settled frame. A failed ASSERT here
    // returns from this helper only; the calling test carries on, already marked as failed.
    void shoot(const QString &name)
    {
        ASSERT_TRUE(waitForAnimations(&window)) << name.toStdString();
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/ask-shots");
        QDir().mkpath(dir);
        ASSERT_TRUE(window.grabWindow().save(dir + u'/' + name + QStringLiteral(".png")));
    }

    // Members are destroyed in reverse order, so any remaining views go first, then the window,
    // and the engine they were created with last.
    QQmlEngine engine;
    QmlMessages messages;
    QQuickWindow window;
    std::vector<std::unique_ptr<QQuickItem>> items;
};

// A single view is driven through all the tabs, then through a missing turn and a fresh one, so
// the bindings have to follow the model rather than be right only at creation.
TEST_F(AskDeskQml, EachTabOfARichAnswerDrawsItsCards)
{
    DeskCalls calls;
    AskDeskModel desk(deskDeps(calls, nullptr));
    desk.setTurn(richTurn());
    QQuickItem *view = make("AskDesk.qml", {{"desk", QVariant::fromValue<QObject *>(&desk)}}, {320, 900});
    ASSERT_TRUE(waitForAnimations(&window));
    QStringList shown = texts(view);
    for (const char *want : {"Cited in this answer", "From your Google account", "Launch review", "NOTE", "MEETING",
                             "1:05", "1:02:05", "Mar 4 \u00B7 2 people", "EMAIL", "DRIVE"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(want))) << want;
    EXPECT_FALSE(shown.contains("No sources yet"));
    shoot("desk-sources");
    desk.setFocus(2);
    shoot("desk-sources-lit");

    desk.setTab("Tasks");
    ASSERT_TRUE(waitForAnimations(&window));
    shown = texts(view);
    for (const char *want : {"Proposed by this answer", "Open tasks", "To charles@example.com", "Cc grace@example.com",
                             "Bcc archive@example.com", "Follow-up: Launch review", "Show full email",
                             "\u201CThursday\u201D \u2192 \u201CFriday\u201D", "Confirm", "Dismiss",
                             "Open the Tasks board on app.example.com", "Overdue \u00B7 Mar 4", "High priority",
                             "Due today", "next week", "Medium priority"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(want))) << want;
    // The quotation marks are part of the match: the payload appears as JSON, so the channel is
    // written with its quotes.
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const QString &t) { return t.contains("\"#launch\""); }))
        << "an action of another kind shows its payload";
    shoot("desk-tasks");

    desk.setTab("People");
    ASSERT_TRUE(waitForAnimations(&window));
    shown = texts(view);
    for (const char *want :
         {"In these meetings", "Ada Lovelace", "AD", "2 meetings in this answer", "[1]", "Weekly sync"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(want))) << want;
    shoot("desk-people");

    desk.setTurn(std::nullopt);
    ASSERT_TRUE(waitForAnimations(&window));
    EXPECT_TRUE(texts(view).contains("Nobody named yet"));
    AskTurn reading;
    desk.setTurn(reading);
    desk.setTab("Sources");
    shoot("desk-placeholders");
}

// The window is 500 high and six sources are added, which makes the list longer than the view;
// otherwise there would be nothing to scroll and centring could not be observed.
TEST_F(AskDeskQml, TheFocusedSourceIsCentredOnlyOnTheSourcesTab)
{
    DeskCalls calls;
    AskDeskModel desk(deskDeps(calls, nullptr));
    AskTurn turn = richTurn();
    for (int i = 0; i < 6; ++i) {
        AskSource more = turn.sources[0];
        more.noteId = QStringLiteral("more%1").arg(i);
        // The numbers run from 10 to 15. Source 14 is followed by another card and the links,
        // which leaves content below it to scroll into the centre.
        more.index = 10 + i;
        turn.sources << more;
    }
    desk.setTurn(turn);
    QQuickItem *view = make("AskDesk.qml", {{"desk", QVariant::fromValue<QObject *>(&desk)}}, {320, 500});
    QQuickItem *scroll = find(view, "deskScroll");
    ASSERT_TRUE(waitForAnimations(&window));
    EXPECT_EQ(scroll->property("contentY").toDouble(), 0);
    desk.setFocus(14);
    ASSERT_TRUE(waitForAnimations(&window));
    QQuickItem *card = find(view, "source-14");
    ASSERT_NE(card, nullptr);
    // Mapping to the scroll item itself gives viewport coordinates with contentY already applied,
    // so the card's middle can be compared directly with half the viewport height.
    const QPointF centre = card->mapToItem(scroll, QPointF(0, card->height() / 2));
    EXPECT_NEAR(centre.y(), scroll->height() / 2, 1.5);
    EXPECT_TRUE(card->property("lit").toBool());
    // Elsewhere a change of focus leaves the scroll alone.
    desk.setFocus(-1);
    desk.setTab("People");
    // The earlier centring moved the list, so it is put back by hand; any later offset could then
    // come only from the focus change.
    scroll->setProperty("contentY", 0);
    desk.setFocus(13);
    ASSERT_TRUE(waitForAnimations(&window));
    EXPECT_EQ(scroll->property("contentY").toDouble(), 0);
}

TEST_F(AskDeskQml, ActionCardsInEveryState)
{
    AskTurn turn = richTurn();
    turn.tasks.clear();
    AskAction running = turn.actions[0];
    // Each copy gets an id of its own, because rows are keyed by id and the copy would otherwise
    // share its key with the original.
    running.id = "running";
    running.status = AskAction::Status::running;
    AskAction done = turn.actions[1];
    done.id = "done";
    done.status = AskAction::Status::done;
    done.message = "The document was updated.";
    done.link = "https://docs.example.com/d/1";
    AskAction failed = turn.actions[2];
    failed.id = "failed";
    // No message is set here, so the card has to fall back to its general failure text, while the
    // done action shows the message it was given.
    failed.status = AskAction::Status::failed;
    turn.actions = {turn.actions[0], running, done, failed};
    DeskCalls calls;
    AskDeskModel desk(deskDeps(calls, nullptr));
    desk.setTurn(turn);
    desk.setTab("Tasks");
    QQuickItem *view = make("AskDesk.qml", {{"desk", QVariant::fromValue<QObject *>(&desk)}}, {320, 1300});
    ASSERT_TRUE(waitForAnimations(&window));
    const QStringList shown = texts(view);
    for (const char *want : {"Working on it", "The document was updated.", "Open", "Couldn't complete that."})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(want))) << want;
    // The body is cut to six lines until Show full email.
    QQuickItem *body = find(view, "emailBody");
    QQuickItem *clip = body->parentItem();
    EXPECT_LT(clip->height(), body->height());
    auto *more = qobject_cast<QQuickItem *>(find(view, "showFullEmail"));
    // Emits the button's signal by name, so the result does not depend on where the button lies or
    // on pointer delivery.
    QMetaObject::invokeMethod(more, "clicked");
    ASSERT_TRUE(waitForAnimations(&window));
    EXPECT_EQ(clip->height(), body->height());
    EXPECT_EQ(more->property("text").toString(), "Show less");
    // The flag stays with its action while the list changes around it.
    turn.actions.removeAt(1);
    desk.setTurn(turn);
    ASSERT_TRUE(waitForAnimations(&window));
    EXPECT_EQ(find(view, "showFullEmail")->property("text").toString(), "Show less");
    QMetaObject::invokeMethod(find(view, "confirmAction"), "clicked");
    EXPECT_EQ(calls.confirmed, QStringList{"mail"});
    shoot("desk-action-states");
}

// ---- the page's desk over the stand-in ----

class AskDeskHost : public AskStoreTest {};

// Runs the whole path, from a question sent through the store to the turn the host passes to the
// desk, then back from a card to the store. The opener, clock, store and navigation are declared
// before the host because it keeps pointers to them.
TEST_F(AskDeskHost, TheDeskFollowsTheLastAnswerAndItsCardsReachTheStore)
{
    Platform::Sim::RecordingUrlOpener opener;
    Platform::SystemClock clock;
    AskStore store(api());
    AskPageHost::Deps deps;
    deps.store = &store;
    deps.kit = {&clock, nullptr, &opener};
    deps.webBase = server.baseUrl();
    Navigation navigation;
    deps.navigation = &navigation;
    AskPageHost host(deps);
    AskDeskModel *desk = host.desk();
    EXPECT_TRUE(desk->counts().isEmpty());
    // Taken before sending, so that the wait below has a starting count to compare with.
    const int loads = listLoads();
    store.send("Email the open tasks, the doc link and post on slack");
    ASSERT_TRUE(answered(store, "page", loads));
    EXPECT_GT(desk->counts()["Sources"].toInt(), 0);
    ASSERT_EQ(desk->actions()->count(), 3);
    // A citation followed in the answer lights the card on the Sources tab.
    desk->setTab("People");
    host.cite(1);
    EXPECT_EQ(desk->tab(), "Sources");
    EXPECT_EQ(host.focus(), 1);
    // Confirming hands the store a copy: the turn it came from is replaced
    // while the store works.
    desk->confirm("act_mail");
    // Checked without waiting: the running state must show as soon as confirm returns, before the
    // server has answered.
    EXPECT_EQ(desk->actions()->looks()[0]["status"].toString(), "running");
    ASSERT_TRUE(waitUntil([&] { return desk->actions()->looks()[0]["status"].toString() == "done"; }));
    EXPECT_EQ(desk->actions()->looks()[0]["doneText"].toString(), "E-mail sent.");
    desk->confirm("act_post");
    ASSERT_TRUE(waitUntil([&] { return desk->actions()->looks()[2]["status"].toString() == "failed"; }));
    desk->dismiss("act_doc");
    EXPECT_EQ(desk->actions()->count(), 2);
    if (desk->tasks()->count() > 0) {
        desk->toggle(0);
        EXPECT_TRUE(desk->tasks()->looks()[0]["done"].toBool());
        // The task opens its note through the navigation, with no start time, and the page
        // switches to notes.
        desk->openTask(0);
        ASSERT_TRUE(navigation.noteRequest());
        EXPECT_EQ(navigation.noteRequest()->startMs, std::nullopt);
        EXPECT_EQ(navigation.page(), Page::notes);
    }
    desk->openBoard();
    ASSERT_FALSE(opener.opened.isEmpty());
    EXPECT_EQ(opener.opened.last(), QUrl(server.baseUrl().toString() + "/dashboard/tasks"));
}

// ---- the conversations sheet over the stand-in ----

class AskSheetQml : public AskStoreTest {
protected:
    // The base set-up comes first, since the store, the server and the chat service used by these
    // tests belong to the base fixture.
    void SetUp() override
    {
        AskStoreTest::SetUp();
        prepareEngine(engine);
        messages.watch(engine);
        window.setColor(QColor(24, 24, 28));
    }
    void TearDown() override
    {
        view.reset();
        EXPECT_TRUE(messages.isEmpty()) << messages.text().toStdString();
    }
    AskConversationsModel::Deps deps(AskStore &store)
    {
        AskConversationsModel::Deps d;
        d.store = &store;
        // The real clock is used because the demo conversations are seeded from the current time
        // too. A fixed date here would move them out of groups such as Today and Yesterday.
        d.now = [] { return QDateTime::currentDateTimeUtc(); };
        d.onPick = [this](const QString &id) { picked << id; };
        d.onNew = [this] { ++started; };
        d.onDelete = [this](const ChatThreadSummary &t) { deleted << t.id; };
        d.onClose = [this] { ++closed; };
        return d;
    }
    // Unlike the desk tests, this waits until the window is active, because the rename editor's
    // focus and the Escape and Return keys depend on it. Calling it again replaces the earlier
    // view.
    QQuickItem *show(AskConversationsModel &sheet)
    {
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Velto/Ask/AskConversations.qml")));
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
        QObject *made = component.create(engine.rootContext());
        made->setProperty("sheet", QVariant::fromValue<QObject *>(&sheet));
        view.reset(qobject_cast<QQuickItem *>(made));
        view->setParentItem(window.contentItem());
        view->setSize({300, 760});
        window.resize(300, 760);
        window.show();
        window.requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return view.get();
    }
    // Flattens the rows into one list, with "# " before group labels, so a single comparison
    // covers grouping, order and titles.
    QStringList rowTitles(AskConversationsModel &sheet)
    {
        QStringList out;
        for (const QVariantMap &row : sheet.rows()->looks())
            out << (row["kind"] == "label" ? "# " + row["text"].toString() : row["title"].toString());
        return out;
    }
    void shoot(const QString &name)
    {
        ASSERT_TRUE(waitForAnimations(&window)) << name.toStdString();
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/ask-shots");
        QDir().mkpath(dir);
        ASSERT_TRUE(window.grabWindow().save(dir + u'/' + name + QStringLiteral(".png")));
    }

    QQmlEngine engine;
    QmlMessages messages;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> view;
    QStringList picked, deleted;
    int started = 0, closed = 0;
};

// The steps build on each other: load, search, rename, close, then the row actions. The sheet is
// shown before anything is loaded, which is the only moment the skeleton can be seen.
TEST_F(AskSheetQml, SkeletonThenGroupsSearchFromSevenAndTheRenameEditor)
{
    chat->seedDemo(QDateTime::currentDateTimeUtc());
    AskStore store(api());
    AskConversationsModel sheet(deps(store));
    QQuickItem *root = show(sheet);
    EXPECT_EQ(sheet.content(), "skeleton");
    shoot("sheet-skeleton");
    runTask(store.loadThreads());
    ASSERT_EQ(store.threads().size(), 6);
    EXPECT_FALSE(sheet.searchable());
    EXPECT_EQ(rowTitles(sheet).first(), "# Today");
    EXPECT_TRUE(rowTitles(sheet).contains("# Older"));

    // Seeding again adds to the first set, so six conversations become twelve and every demo title
    // occurs twice. Six must leave search off and twelve must turn it on.
    chat->seedDemo(QDateTime::currentDateTimeUtc());
    runTask(store.loadThreads());
    ASSERT_EQ(store.threads().size(), 12);
    EXPECT_TRUE(sheet.searchable());
    ASSERT_TRUE(waitForAnimations(&window));
    EXPECT_TRUE(find(root, "searchField")->isVisible());
    shoot("sheet-groups");

    // The query is matched without its outer spaces and without regard to case. Groups with no
    // match lose their label too, and the title appears twice because of the double seeding.
    sheet.setQuery("  TASKS ");
    EXPECT_EQ(rowTitles(sheet),
              (QStringList{"# Yesterday", "Which tasks are still open?", "Which tasks are still open?"}));
    shoot("sheet-search");
    sheet.setQuery("zebra");
    EXPECT_EQ(sheet.content(), "noMatch");
    EXPECT_EQ(sheet.contentText(), "Nothing matches \u201Czebra\u201D.");
    // Clearing the query brings back the full list, which the rename steps need.
    sheet.setQuery("");

    // Rename: the editor takes the row's place, focused, with its title.
    const QString id = store.threads().first().id;
    const QString title = store.threads().first().title;
    sheet.startRename(id);
    ASSERT_TRUE(waitForAnimations(&window));
    QQuickItem *editor = find(root, "renameField");
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->hasActiveFocus());
    EXPECT_EQ(editor->property("text").toString(), title);
    // Moves the cursor to the end and drops any selection, so the typed text is appended instead
    // of replacing the title.
    QTest::keyClick(&window, Qt::Key_End);
    type(&window, " again");
    shoot("sheet-rename");
    // Escape cancels the edit and leaves the sheet open.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(sheet.renaming().isEmpty());
    EXPECT_EQ(closed, 0);
    // Escape has to be used up by the editor: the sheet stays open and no rename request has
    // reached the server.
    EXPECT_TRUE(server.requests("PATCH", "/v1/chat/threads/" + id).isEmpty());
    // Return commits the title as typed.
    sheet.startRename(id);
    ASSERT_TRUE(waitForAnimations(&window));
    QTest::keyClick(&window, Qt::Key_End);
    type(&window, " again");
    QTest::keyClick(&window, Qt::Key_Return);
    // The editor closes at once on Return, while the request is still on its way; hence the wait
    // on the next line.
    EXPECT_TRUE(sheet.renaming().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !server.requests("PATCH", "/v1/chat/threads/" + id).isEmpty(); }));
    EXPECT_EQ(QJsonDocument::fromJson(server.requests("PATCH", "/v1/chat/threads/" + id).first().body)
                  .object()
                  .value("title")
                  .toString(),
              title + " again");
    // Escape outside the editor closes the sheet.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(closed, 1);

    // Rows: pick, delete, and the page's open conversation marked active.
    sheet.pick(id);
    sheet.remove(id);
    sheet.startNew();
    EXPECT_EQ(picked, QStringList{id});
    EXPECT_EQ(deleted, QStringList{id});
    EXPECT_EQ(started, 1);
    store.openThread(id);
    // The rows are looked up again on every try, because opening a conversation can change them. A
    // missing row counts as not yet active.
    ASSERT_TRUE(waitUntil([&] {
        for (const QVariantMap &row : sheet.rows()->looks())
            if (row["id"] == id)
                return row["active"].toBool();
        return false;
    }));
    ASSERT_TRUE(waitForAnimations(&window));
    // Counts visible markers instead of finding one, so a second row wrongly shown as active would
    // also fail.
    EXPECT_EQ(visibleNamed(root, "activeMarker"), 1);
}

// Both texts use the same listText item. No conversations are seeded here, so the first load can
// only fail and the second returns an empty list.
TEST_F(AskSheetQml, FailureAndEmptyTextsTakeTheListsPlace)
{
    AskStore store(api());
    AskConversationsModel sheet(deps(store));
    QQuickItem *root = show(sheet);
    // The failure applies to one list request: the second load, with nothing reset in between,
    // succeeds.
    chat->fail(Standin::ChatService::Route::list, 500, QStringLiteral("The list is down."));
    runTask(store.loadThreads());
    EXPECT_EQ(sheet.content(), "failure");
    ASSERT_TRUE(waitForAnimations(&window));
    EXPECT_TRUE(find(root, "listText")->isVisible());
    EXPECT_EQ(find(root, "listText")->property("text").toString(), store.threadsState().text);
    runTask(store.loadThreads());
    EXPECT_EQ(sheet.content(), "empty");
    shoot("sheet-empty");
    EXPECT_EQ(find(root, "listText")->property("text").toString(),
              "No conversations yet. Ask your first question to start one.");
}

} // namespace
} // namespace Velto::Testing
