// The task board on a private X server with real pointer events (XTest):
// a drag within a lane reorders and sends nothing; a drag to another lane
// sends one status change and, failed on cue, the card goes back; the
// override cursor is the closed hand during a drag and gone after a drop
// and after a gesture the window lost without a release.

#include "X11TestMain.h"

#include "Features/Tasks/TaskBoard.h"
#include "Platform/Cursor/CursorStack.h"
#include "Support/Animations.h"
#include "Support/QmlLoadCheck.h"
#include "Support/SystemTest.h"
#include "TasksServerFixture.h"

#include <VeltoQmlPlugins.h>

#include <gtest/gtest.h>

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace Velto;
using namespace Velto::Testing;

namespace {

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
        XSetErrorHandler(ignoreErrors);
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
        server.putNote("wk", "Weekly", {TasksServer::item("A"), TasksServer::item("B"), TasksServer::item("C"),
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
        ASSERT_TRUE(waitUntil([&] { return window->isExposed() && window->isActive(); }));
        ASSERT_TRUE(waitForAnimations(window.get()));
        board = qobject_cast<TaskBoard *>(find("board")->property("model").value<QObject *>());
        ASSERT_TRUE(board);
        ASSERT_TRUE(waitUntil([&] { return board->geometry().cards.size() == 4; }));
    }
    void TearDown() override
    {
        root.reset();
        window.reset();
    }

    QQuickItem *find(const QString &name) const
    {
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
        QQuickItem *item = find(name);
        return window->mapToGlobal(item->mapToScene(QPointF(item->width() / 2, item->height() / 2 + dy)).toPoint());
    }
    /// Presses on `from` and carries the pointer to `to` in small steps.
    void carry(QPoint from, QPoint to)
    {
        pointer->move(from);
        ASSERT_TRUE(waitUntil([&] { return QCursor::pos() == from; }));
        pointer->button(true);
        for (int i = 1; i <= 16; ++i) {
            pointer->move(from + (to - from) * i / 16);
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(waitUntil([&] { return board->dragging() && QCursor::pos() == to; }))
            << "dragging " << board->dragging() << " at " << QCursor::pos().x() << "," << QCursor::pos().y()
            << " for " << to.x() << "," << to.y() << " from " << from.x() << "," << from.y();
    }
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

    server.service->fail("PATCH", "wk", 2, Standin::TasksService::Failure::code);
    ASSERT_TRUE(waitForAnimations(window.get()));
    carry(over("card:wk/0"), over("lane:in_progress", 100));
    pointer->button(false);
    ASSERT_TRUE(waitUntil([&] { return !board->dragging(); }));
    EXPECT_EQ(lane("in_progress"), (QStringList{"B", "A"})) << "shown at once";
    ASSERT_TRUE(server.settle(*store));
    EXPECT_EQ(lane("in_progress"), (QStringList{"B"})) << "and back after the refusal";
    EXPECT_TRUE(lane("open").contains("A"));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(TaskBoardX11, AGestureTheWindowLosesLeavesNoCardNoGapAndNoCursor)
{
    carry(over("card:wk/0"), over("lane:in_progress"));
    ASSERT_TRUE(closedHand());
    ASSERT_TRUE(board->lane("in_progress")->targeted());
    pointer->takeFocus(); // the window loses the pointer's gesture; no release comes to it
    ASSERT_TRUE(waitUntil([&] { return !board->dragging(); }));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(find("cardInHand")->isVisible());
    EXPECT_EQ(lane("open"), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(lane("in_progress"), QStringList()) << "no gap";
    pointer->button(false);
    QCoreApplication::processEvents();
    ASSERT_TRUE(server.settle(*store));
    EXPECT_TRUE(server.sent.isEmpty());
}
