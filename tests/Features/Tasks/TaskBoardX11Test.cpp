// The task board on a private X server with real pointer events (XTest):
// a drag within a lane reorders and sends nothing; a drag to another lane
// sends one status change and, failed on cue, the card goes back; the
// override cursor is the closed hand during a drag and gone after a drop
// and after a gesture the window lost without a release. Then the Tasks
// page: adding a task, and a note opened on the web through xdg-open.

#include "X11TestMain.h"

#include "AdaToken.h"
#include "Features/Notes/NotesStore.h"
#include "Features/Tasks/AddTaskDialog.h"
#include "Features/Tasks/TaskBoard.h"
#include "Features/Tasks/TasksPage.h"
#include "Platform/UrlOpener.h"
#include "Platform/Cursor/CursorStack.h"
#include "Support/Animations.h"
#include "Support/QmlLoadCheck.h"
#include "Support/SystemTest.h"
#include "TasksServerFixture.h"

#include <VeltoQmlPlugins.h>

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace Velto;
using namespace Velto::Testing;

namespace {

// Drives the board from outside: a second connection to the X server injects pointer events, the
// window under test receives them through Qt's own connection, and the tests poll with waitUntil
// because the two sides are not in step. TaskBoardX11 sets up server, store, engine, QML root and
// window in that order; its tests then read the result from the board's model, the override cursor
// and the list of requests sent. TasksPageX11 reuses the pointer, server and item lookup, but
// builds the page around a host in place of the bare board.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

/// Another client of the display: moves and presses the pointer through
/// XTest, and can take the keyboard focus to a window of its own.
class Pointer {
public:
    explicit Pointer(const QByteArray &name) : m_dpy(XOpenDisplay(name.constData()))
    {
        if (!m_dpy)
            return;
        // Xlib keeps one error handler for the whole process, and its default one ends the process
        // on a protocol error. This one returns instead, so a refused request does not stop the
        // test run.
        XSetErrorHandler(ignoreErrors);
        // At x 1300 the window lies outside the 640 by 480 screen, so it covers nothing of the
        // board. It is mapped all the same, because X gives the focus only to a viewable window.
        m_window = XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), 1300, 0, 100, 100, 0, 0, 0);
        XMapWindow(m_dpy, m_window);
        XSync(m_dpy, False);
    }
    ~Pointer()
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }
    bool ok() const { return m_dpy; }
    void move(QPoint at)
    {
        // Screen -1 means the screen the pointer is on, and the coordinates are those of its root
        // window. XSync returns once the server has handled the motion, which says nothing yet
        // about Qt having read it; callers wait for that.
        XTestFakeMotionEvent(m_dpy, -1, at.x(), at.y(), CurrentTime);
        XSync(m_dpy, False);
    }
    void button(bool down)
    {
        XTestFakeButtonEvent(m_dpy, 1, down ? True : False, CurrentTime);
        XSync(m_dpy, False);
    }
    void takeFocus()
    {
        XSetInputFocus(m_dpy, m_window, RevertToParent, CurrentTime);
        XSync(m_dpy, False);
    }

private:
    Display *m_dpy = nullptr;
    Window m_window = 0;
};

const QByteArray kBoard = R"(
import QtQuick
import Velto.Tasks
Rectangle {
    property var store: null
    property var cursors: null
    color: "#161618"
    TasksBoard {
        objectName: "board"
        x: 20; y: 20
        width: parent.width - 40
        store: parent.store
        cursors: parent.cursors
    }
}
)";

bool closedHand()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::ClosedHandCursor;
}

// Holds one board in one window for each test. The members are destroyed in reverse order of
// declaration, so the QML objects go before the engine, and the store before the server it was
// made from.
class TaskBoardX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        const X11TestSetup &setup = x11Setup();
        if (setup.display.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(setup.failure.toStdString());
        pointer = std::make_unique<Pointer>(setup.display);
        ASSERT_TRUE(pointer->ok());
        ASSERT_TRUE(server.start());
        // The ids used by the tests follow from this order: A, B and C are wk/0 to wk/2 in the
        // open lane, and R is the fourth card, in review.
        server.putNote("wk", "Weekly",
                       {TasksServer::item("A"), TasksServer::item("B"), TasksServer::item("C"),
                        TasksServer::item("R", "in_review")});
        store = server.loadedStore();

        prepareEngine(engine);
        messages.watch(engine);
        QQmlComponent component(&engine);
        component.setData(kBoard, QUrl(QStringLiteral("qrc:/velto-test/Board.qml")));
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        root->setProperty("store", QVariant::fromValue<QObject *>(store.get()));
        root->setProperty("cursors", QVariant::fromValue<QObject *>(&cursors));
        window = std::make_unique<QQuickWindow>();
        // The test display is 640 by 480: the board stands in two rows.
        window->setGeometry(0, 0, 620, 470);
        root->setParentItem(window->contentItem());
        root->setSize(QSizeF(620, 470));
        window->show();
        window->requestActivate();
        // Showing and activating are requests to the X server and take effect later. The focus
        // test depends on the window having really been active, since it is the loss of that state
        // it provokes.
        ASSERT_TRUE(waitUntil([&] { return window->isExposed() && window->isActive(); }));
        ASSERT_TRUE(waitForAnimations(window.get()));
        board = qobject_cast<TaskBoard *>(find("board")->property("model").value<QObject *>());
        ASSERT_TRUE(board);
        ASSERT_TRUE(waitUntil([&] { return board->geometry().cards.size() == 4; }));
    }
    void TearDown() override
    {
        // Root goes first, while the window it stands in and the store and cursors it refers to
        // still exist.
        root.reset();
        window.reset();
    }

    QQuickItem *find(const QString &name) const
    {
        // Depth first from the content item, returning the first match or null. It goes by visual
        // children and does not look at visibility, so a hidden item is found as well. The
        // std::function lets the lambda call itself.
        std::function<QQuickItem *(QQuickItem *)> walk = [&](QQuickItem *item) -> QQuickItem * {
            if (item->objectName() == name)
                return item;
            for (QQuickItem *child : item->childItems())
                if (QQuickItem *found = walk(child))
                    return found;
            return nullptr;
        };
        return walk(window->contentItem());
    }
    /// A point of the screen over `item`, `dy` below its centre.
    QPoint over(const QString &name, double dy = 0) const
    {
        // The item must exist, as its pointer is used directly. For a card 60 high, a dy of -20
        // gives a point 10 below its top edge.
        QQuickItem *item = find(name);
        return window->mapToGlobal(item->mapToScene(QPointF(item->width() / 2, item->height() / 2 + dy)).toPoint());
    }
    /// Presses on `from` and carries the pointer to `to` in small steps.
    void carry(QPoint from, QPoint to)
    {
        pointer->move(from);
        ASSERT_TRUE(waitUntil([&] { return QCursor::pos() == from; }));
        pointer->button(true);
        // Sixteen steps let the board see a movement rather than one jump: over 160 pixels each is
        // 10, and i = 16 gives exactly the end point. Each point is worked out from the start, so
        // rounding does not add up.
        for (int i = 1; i <= 16; ++i) {
            pointer->move(from + (to - from) * i / 16);
            QCoreApplication::processEvents();
        }
        // Two things are awaited: the model has taken up the drag and the pointer has arrived. A
        // failure here returns from carry() only, so the calling test runs on, already marked as
        // failed.
        ASSERT_TRUE(waitUntil([&] { return board->dragging() && QCursor::pos() == to; }))
            << "dragging " << board->dragging() << " at " << QCursor::pos().x() << "," << QCursor::pos().y() << " for "
            << to.x() << "," << to.y() << " from " << from.x() << "," << from.y();
    }
    // An entry without text comes out as an empty string and is not skipped, so a left-over entry
    // in a lane still shows up in a comparison.
    QStringList lane(const char *id) const
    {
        QStringList out;
        for (const BoardRules::Entry &e : board->lane(QLatin1String(id))->entries())
            out << e.task.text.value_or("");
        return out;
    }

    std::unique_ptr<Pointer> pointer;
    TasksServer server;
    std::unique_ptr<TasksStore> store;
    Platform::OverrideCursorStack cursors;
    QQmlEngine engine;
    QmlMessages messages;
    std::unique_ptr<QQuickItem> root;
    std::unique_ptr<QQuickWindow> window;
    TaskBoard *board = nullptr;
};

} // namespace

TEST_F(TaskBoardX11, ADragWithinALaneReordersAndSendsNothing)
{
    // C is let go 20 pixels above the centre of A and lands before it, which turns A, B, C into C,
    // A, B.
    carry(over("card:wk/2"), over("card:wk/0", -20));
    EXPECT_TRUE(closedHand()) << "the closed hand while carrying";
    pointer->button(false);
    ASSERT_TRUE(waitUntil([&] { return !board->dragging(); }));
    EXPECT_EQ(lane("open"), (QStringList{"C", "A", "B"}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_TRUE(server.settle(*store));
    EXPECT_TRUE(server.sent.isEmpty()) << server.sent.join(", ").toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.text().toStdString();
}

TEST_F(TaskBoardX11, ADragToAnotherLaneSendsOneChangeAndAFailureTakesItBack)
{
    carry(over("card:wk/1"), over("lane:in_progress"));
    pointer->button(false);
    ASSERT_TRUE(waitUntil([&] { return !board->dragging(); }));
    EXPECT_EQ(lane("in_progress"), (QStringList{"B"}));
    ASSERT_TRUE(server.settle(*store));
    EXPECT_EQ(server.sent, (QStringList{"PATCH /v1/tasks/wk/1"}));

    // The failure is set up only now, after the first change went through, so that B stays in the
    // lane and shows that only A goes back.
    server.service->fail("PATCH", "wk", 2, Standin::TasksService::Failure::code);
    ASSERT_TRUE(waitForAnimations(window.get()));
    // On a busy machine the refusal can come back before the drop's end is
    // seen here, so the lane's states are taken as they happen.
    QList<QStringList> shown;
    // Connected after the first drag, so the first state recorded belongs to the second.
    QObject::connect(board->lane(QLatin1String("in_progress")), &BoardLane::countChanged, window.get(),
                     [&] { shown << lane("in_progress"); });
    carry(over("card:wk/0"), over("lane:in_progress", 100));
    pointer->button(false);
    ASSERT_TRUE(waitUntil([&] { return !board->dragging(); }));
    ASSERT_TRUE(server.settle(*store));
    ASSERT_FALSE(shown.isEmpty()) << "open " << lane("open").join(",").toStdString() << " in progress "
                                  << lane("in_progress").join(",").toStdString() << " sent "
                                  << server.sent.join(",").toStdString();
    EXPECT_EQ(shown.first(), (QStringList{"B", "A"})) << "shown at once";
    EXPECT_EQ(lane("in_progress"), (QStringList{"B"})) << "and back after the refusal";
    EXPECT_TRUE(lane("open").contains("A"));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(TaskBoardX11, AGestureTheWindowLosesLeavesNoCardNoGapAndNoCursor)
{
    carry(over("card:wk/0"), over("lane:in_progress"));
    ASSERT_TRUE(closedHand());
    // The pointer is there at the server before its last move reaches the board.
    ASSERT_TRUE(waitUntil([&] { return board->lane("in_progress")->targeted(); }));
    pointer->takeFocus(); // the window loses the pointer's gesture; no release comes to it
    ASSERT_TRUE(waitUntil([&] { return !board->dragging(); }));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(find("cardInHand")->isVisible());
    EXPECT_EQ(lane("open"), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(lane("in_progress"), QStringList()) << "no gap";
    // The button is still down at the server. Releasing it leaves the display ready for the next
    // test, and shows that a late release does not count as a drop.
    pointer->button(false);
    QCoreApplication::processEvents();
    ASSERT_TRUE(server.settle(*store));
    EXPECT_TRUE(server.sent.isEmpty());
}

// The whole page on the X server against the seeded stand-in: a task added
// through the dialog shows on the page after the store's reload, and a
// task whose note the app does not hold opens its web page through the
// desktop's own opener (xdg-open, run for real), which hands it to a test
// https handler named in a private XDG configuration.
namespace {

/// Types `text` into the window's focused item, a key at a time.
void type(QWindow *window, const char *text)
{
    // These keys go through QTest, not the X server, and one byte at a time, so the text has to be
    // plain ASCII.
    for (const char *c = text; *c; ++c)
        QTest::keyClick(window, *c);
}

const QByteArray kPage = R"(
import QtQuick
import Velto.Tasks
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

// SetUp here replaces the base version and does not call it, so board stays null and carry() and
// lane() are not for these tests. TearDown does call the base, then puts the environment back.
class TasksPageX11 : public TaskBoardX11 {
protected:
    void SetUp() override
    {
        const X11TestSetup &setup = x11Setup();
        if (setup.display.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(setup.failure.toStdString());
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("xdg-open is not installed");
        // Done before anything can start xdg-open, because a child process takes over the
        // environment as it is at that moment.
        useTestBrowser();
        pointer = std::make_unique<Pointer>(setup.display);
        ASSERT_TRUE(pointer->ok());
        ASSERT_TRUE(server.start());
        server.putNote("wk", "Weekly", {TasksServer::item("Send the notes")});
        server.putNote("ops", "Ops review", {}, 1);
        store = std::make_unique<TasksStore>(
            APIClient(Backend::BaseUrls::at(server.server.baseUrl()), &server.transport, &adaToken), &server.clock);
        // The host gets plain pointers to the store, notes, opener and clock, so all of them must
        // outlive it. The user callback returns nobody.
        host = std::make_unique<TasksPageHost>(TasksPageDeps{store.get(), &notes, &opener, &server.clock,
                                                             [] { return std::optional<User>(); }, nullptr, [] {},
                                                             QUrl(QStringLiteral("https://web.velto.test"))});

        prepareEngine(engine);
        messages.watch(engine);
        QQmlComponent component(&engine);
        component.setData(kPage, QUrl(QStringLiteral("qrc:/velto-test/Page.qml")));
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        root->setProperty("host", QVariant::fromValue<QObject *>(host.get()));
        root->setProperty("cursors", QVariant::fromValue<QObject *>(&cursors));
        window = std::make_unique<QQuickWindow>();
        window->setGeometry(0, 0, 620, 470);
        root->setParentItem(window->contentItem());
        root->setSize(QSizeF(620, 470));
        window->show();
        window->requestActivate();
        ASSERT_TRUE(waitUntil([&] { return window->isExposed() && window->isActive(); }));
        ASSERT_TRUE(waitUntil([&] { return find("card:wk/0") != nullptr; }, std::chrono::seconds(20)));
        ASSERT_TRUE(waitForAnimations(window.get()));
    }
    void TearDown() override
    {
        TaskBoardX11::TearDown();
        // A null value means the variable was not set before, so it is removed again, where an
        // empty one is set back to empty.
        for (const auto &[name, value] : saved)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }

    /// xdg-open's handler of https: a script that writes down the page.
    void useTestBrowser()
    {
        for (const char *name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_RUNTIME_DIR", "XDG_CURRENT_DESKTOP",
              "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "BROWSER"})
            saved.append({name, qgetenv(name)});
        // With a desktop or BROWSER named, xdg-open would go to that desktop's own tool or that
        // browser and pass by the handler set up here.
        for (const char *name :
             {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "BROWSER"})
            qunsetenv(name);
        const QString base = dir.path();
        QDir().mkpath(base + "/config");
        QDir().mkpath(base + "/data/applications");
        // printf writes the address without a line break, so the test can compare the file's whole
        // content.
        write(base + "/browser", "#!/bin/sh\nprintf '%s' \"$1\" > '" + base.toUtf8() + "/opened'\n", true);
        write(base + "/data/applications/velto-test-browser.desktop",
              "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" + base.toUtf8()
                  + "/browser %u\nMimeType=x-scheme-handler/https;\n");
        write(base + "/config/mimeapps.list",
              "[Default Applications]\nx-scheme-handler/https=velto-test-browser.desktop\n");
        qputenv("XDG_CONFIG_HOME", (base + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (base + "/data").toUtf8());
        // The system-wide search path points at the private directory too, which keeps the
        // handlers installed on the machine out of the search.
        qputenv("XDG_DATA_DIRS", (base + "/data").toUtf8());
        QDir().mkpath(base + "/runtime");
        QFile::setPermissions(base + "/runtime",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", (base + "/runtime").toUtf8());
    }
    static void write(const QString &path, const QByteArray &text, bool executable = false)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        if (executable)
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QByteArray opened() const
    {
        // Empty as long as the file does not exist, and also in the moment after the shell has
        // created it but printf has not yet written, so waiting for a non-empty result covers
        // both.
        QFile f(dir.path() + QStringLiteral("/opened"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void clickOn(QQuickItem *item)
    {
        const QPoint at =
            window->mapToGlobal(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        pointer->move(at);
        ASSERT_TRUE(waitUntil([&] { return QCursor::pos() == at; }));
        pointer->button(true);
        pointer->button(false);
    }

    QList<std::pair<const char *, QByteArray>> saved;
    QTemporaryDir dir;
    NotesStore notes{APIClient(Backend::BaseUrls::at(server.server.baseUrl()), &server.transport, &adaToken)};
    Platform::DesktopUrlOpener opener;
    std::unique_ptr<TasksPageHost> host;
};

} // namespace

TEST_F(TasksPageX11, AnAddedTaskShowsAfterTheReloadAndAForeignNoteOpensOnTheWeb)
{
    clickOn(find("addTask"));
    QQuickItem *text = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        text = find("taskText");
        return text && text->hasActiveFocus() && store->notesLoaded();
    }));
    type(window.get(), "Share the runbook");
    QQuickItem *card = find("addTaskDialog")->property("item").value<QQuickItem *>();
    auto *dialog = qobject_cast<AddTaskDialogModel *>(card->property("model").value<QObject *>());
    ASSERT_TRUE(dialog);
    dialog->setNoteId("ops");
    clickOn(find("submitButton"));
    // find() sees hidden items too, so this holds only once the text field has been destroyed or
    // taken out of the window.
    ASSERT_TRUE(waitUntil([&] { return !find("taskText"); })) << "the dialog closes once the task is in";
    ASSERT_TRUE(waitUntil([&] { return find("card:ops/0") != nullptr; })) << "and the task is on the board";

    QQuickItem *chip = nullptr;
    // Starts at the card of wk, since other cards can have a chip of the same name. It runs
    // through the whole subtree, and the last match would win.
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (item->objectName() == u"cardNote")
            chip = item;
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(find("card:wk/0"));
    ASSERT_TRUE(chip);
    ASSERT_TRUE(waitForAnimations(window.get()));
    clickOn(chip);
    ASSERT_TRUE(waitUntil([&] { return !opened().isEmpty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(opened(), "https://web.velto.test/dashboard/notes/wk");
    EXPECT_TRUE(messages.isEmpty()) << messages.text().toStdString();
}
