// Floating windows on a private X server under openbox, once without and once
// with a compositing manager, as the user's eyes see them: a second X client
// reads the screen's pixels. While shown, a window's surface shows its
// content (not black, not a stale copy) and its shadow margin what is beneath;
// once hidden it is unmapped and the whole area shows what is beneath. The
// window manager draws no frame round it. Its own program: the xcb platform
// has to be chosen before Qt starts.

#include "Platform/Graphics/RenderLoop.h"
#include "Platform/Screen/QtScreens.h"
#include "Platform/Windows/Compositing.h"
#include "Platform/Windows/EdgePanel.h"
#include "Platform/Windows/FloatingPanel.h"
#include "Platform/Windows/X11Windows.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"
#include "Support/X11Desk.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QRasterWindow>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtTest/QSignalSpy>

#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace Velto;

namespace {

QByteArray g_display;
// Waits end as soon as their condition holds; a loaded machine may take
// long to start a server or draw a first frame in software.
constexpr std::chrono::seconds patience(20);

constexpr unsigned long beneathPixel = 0x3c8c28; // what lies under the panels
const QColor beneath(0x3c, 0x8c, 0x28);
const QColor content(0xc0, 0x30, 0x60); // the panels' card
const QColor opaqueFill(28, 28, 32);    // the look's background

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12
           && std::abs(a.blue() - b.blue()) < 12;
}

std::string text(const QColor &c)
{
    return c.name().toStdString();
}

/// Another client of the display: a plain window in one colour beneath
/// everything, and the screen's pixels and windows as the server has them.
class Desk : public Velto::Testing::X11Desk {
public:
    using X11Desk::X11Desk;
    /// Fills the screen with one colour, under every window of the test.
    void spread()
    {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = beneathPixel;
        const Window root = DefaultRootWindow(m_dpy);
        m_under = XCreateWindow(m_dpy, root, 0, 0, 800, 600, 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWOverrideRedirect | CWBackPixel, &attributes);
        XMapWindow(m_dpy, m_under);
        XLowerWindow(m_dpy, m_under);
        XSync(m_dpy, False);
    }
    bool viewable(WId window)
    {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(m_dpy, Window(window), &attributes))
            return false;
        return attributes.map_state == IsViewable;
    }
    /// Whether the window manager leaves the window alone (override-redirect).
    bool unmanaged(WId window)
    {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(m_dpy, Window(window), &attributes) && attributes.override_redirect;
    }
    /// A click of the first button at (x, y), as the user's mouse makes it.
    void click(QPoint at)
    {
        XTestFakeMotionEvent(m_dpy, -1, at.x(), at.y(), CurrentTime);
        XTestFakeButtonEvent(m_dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_dpy, 1, False, CurrentTime);
        XSync(m_dpy, False);
    }
    /// Presses and releases the key carrying `keysym`.
    void type(KeySym keysym)
    {
        const KeyCode code = XKeysymToKeycode(m_dpy, keysym);
        XTestFakeKeyEvent(m_dpy, code, True, CurrentTime);
        XTestFakeKeyEvent(m_dpy, code, False, CurrentTime);
        XSync(m_dpy, False);
    }
    /// Where the window's top left corner is on the screen.
    QPoint onScreen(WId window)
    {
        int x = -1;
        int y = -1;
        Window child = 0;
        XTranslateCoordinates(m_dpy, Window(window), DefaultRootWindow(m_dpy), 0, 0, &x, &y, &child);
        return {x, y};
    }
    /// Maps a plain window of this client; framedProbe() then tells whether
    /// a window manager has taken it into a frame of its own (and so has
    /// finished starting).
    void mapProbe()
    {
        m_probe = XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), 700, 500, 20, 20, 0, 0, 0);
        XMapWindow(m_dpy, m_probe);
        XSync(m_dpy, False);
    }
    bool framedProbe()
    {
        if (m_framed)
            return true;
        Window root = 0;
        Window parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_dpy, m_probe, &root, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        if (parent == root) {
            // A map asked for while the manager was still starting may be
            // lost: asked again until it takes.
            XMapWindow(m_dpy, m_probe);
            XSync(m_dpy, False);
            return false;
        }
        XDestroyWindow(m_dpy, m_probe);
        XSync(m_dpy, False);
        m_framed = true;
        return true;
    }
    /// Whether a window manager has claimed the screen.
    bool managed()
    {
        const Atom check = XInternAtom(m_dpy, "_NET_SUPPORTING_WM_CHECK", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        const int rc = XGetWindowProperty(m_dpy, DefaultRootWindow(m_dpy), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data);
        if (data)
            XFree(data);
        return rc == Success && count == 1;
    }

private:
    Window m_under = 0;
    Window m_probe = 0;
    bool m_framed = false;
};

// The card: 24 pixels of transparent margin round a rounded rectangle.
const char *cardQml = R"(
import QtQuick
Item {
    Rectangle { anchors.fill: parent; anchors.margins: 24; radius: 18; color: "#c03060" }
}
)";

// The live-words column: the card with a note field at its foot that takes
// the keyboard when clicked, as the column's view asks for it.
const char *columnQml = R"(
import QtQuick
Item {
    property alias note: field.text
    Rectangle { anchors.fill: parent; anchors.margins: 24; radius: 18; color: "#c03060" }
    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 40 }
        height: 30
        color: "#202020"
        TextInput {
            id: field
            objectName: "noteField"
            anchors.fill: parent
            color: "white"
            TapHandler {
                onTapped: {
                    field.Window.window.takeKeyboard()
                    field.forceActiveFocus()
                }
            }
        }
    }
}
)";

/// One floating window kind, as its controller drives it.
struct Shown {
    std::function<void(const QRect &)> show;
    std::function<void()> hide;
    QWindow *window = nullptr;
};

class FloatingWindowX11 : public ::testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite()
    {
        if (g_display.isEmpty())
            return;
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty())
            return;
        s_wm = new QProcess;
        s_wm->start(openbox, {QStringLiteral("--sm-disable")});
        s_wm->waitForStarted(5000);
    }
    static void TearDownTestSuite()
    {
        if (s_wm) {
            s_wm->terminate();
            if (!s_wm->waitForFinished(5000))
                s_wm->kill();
            delete s_wm;
            s_wm = nullptr;
        }
    }

    void SetUp() override
    {
        if (g_display.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("Xvfb did not start");
        desk = std::make_unique<Desk>(g_display);
        ASSERT_TRUE(desk->ok());
        if (!s_wm || !Testing::waitUntil([&] { return desk->managed(); }, patience))
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("openbox did not start");
        // Up once it frames a window mapped after its start.
        desk->mapProbe();
        if (!Testing::waitUntil([&] { return desk->framedProbe(); }, patience))
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("openbox manages no window");
        compositing = std::make_unique<Platform::SystemCompositing>();
        if (GetParam()) {
            if (!startCompositor())
                VELTO_SYSTEM_SERVICE_UNAVAILABLE("xcompmgr did not start");
        }
        ASSERT_TRUE(Testing::waitUntil([&] { return compositing->active() == GetParam(); }, patience));
        desk->spread();
        ASSERT_TRUE(Testing::waitUntil([&] { return near(desk->pixel(400, 300), beneath); }, patience));
    }
    void TearDown() override
    {
        stopCompositor();
        desk.reset();
    }

    /// `mode` -n: plain compositing, no shadows that would tint the pixels;
    /// -c: a shadow under every window the compositor thinks opaque.
    /// Restarts the compositor drawing shadows (-c) when the test has one.
    void withShadows()
    {
        if (!GetParam())
            return;
        stopCompositor();
        ASSERT_TRUE(Testing::waitUntil([&] { return !compositing->active(); }, patience));
        if (!startCompositor(QStringLiteral("-c")))
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("xcompmgr did not start");
        ASSERT_TRUE(Testing::waitUntil([&] { return compositing->active(); }, patience));
        ASSERT_TRUE(Testing::waitUntil([&] { return near(desk->pixel(400, 300), beneath); }, patience));
    }
    bool startCompositor(const QString &mode = QStringLiteral("-n"))
    {
        const QString xcompmgr = QStandardPaths::findExecutable(QStringLiteral("xcompmgr"));
        if (xcompmgr.isEmpty())
            return false;
        compositor.start(xcompmgr, {mode, QStringLiteral("-d"), QString::fromLatin1(g_display)});
        return compositor.waitForStarted(5000);
    }
    void stopCompositor()
    {
        if (compositor.state() == QProcess::NotRunning)
            return;
        compositor.terminate();
        if (!compositor.waitForFinished(5000))
            compositor.kill();
    }

    QQuickItem *card()
    {
        QQmlComponent component(&engine);
        component.setData(cardQml, QUrl());
        auto *item = qobject_cast<QQuickItem *>(component.create());
        EXPECT_TRUE(item) << component.errorString().toStdString();
        return item;
    }
    Platform::FloatingLook look() { return {compositing.get(), opaqueFill}; }
    /// The live-words column as the app makes it (framed only while it has
    /// the keyboard) holding `qml` at the size of its window, its surface
    /// inset 24 px with 18 px corners.
    std::unique_ptr<Platform::EdgePanel> columnPanel(Platform::WindowEdgePanels *&panels, const QSize &size,
                                                     Platform::EdgeWindow *&window, QQuickItem *&item,
                                                     const char *qml = cardQml)
    {
        m_edgePanels = std::make_unique<Platform::WindowEdgePanels>(
            [&, qml](Platform::EdgeWindow &w) {
                w.setFramedOnlyWithKeyboard(true);
                QQmlComponent component(&engine);
                component.setData(qml, QUrl());
                item = qobject_cast<QQuickItem *>(component.create());
                EXPECT_TRUE(item) << component.errorString().toStdString();
                if (!item)
                    return;
                item->setParentItem(w.contentItem());
                item->setParent(&w);
                const auto fit = [i = item, &w] { i->setSize(QSizeF(w.width(), w.height())); };
                QObject::connect(&w, &QWindow::widthChanged, item, fit);
                QObject::connect(&w, &QWindow::heightChanged, item, fit);
                fit();
            },
            Platform::WindowEdgePanels::WindowMaker{}, look());
        panels = m_edgePanels.get();
        item = nullptr;
        auto panel = panels->make();
        window = item ? qobject_cast<Platform::EdgeWindow *>(item->window()) : nullptr;
        if (window)
            window->setSurface(QRect(24, 24, size.width() - 48, size.height() - 48), 18);
        return panel;
    }
    /// A panel from `panels` holding the card at the size of `frame`, its
    /// surface inset 24 px with 18 px corners; `window` is the panel's
    /// floating window, null when there is none.
    std::unique_ptr<Platform::FloatingPanel> cardPanel(Platform::WindowPanels &panels, const QRect &frame,
                                                       Platform::FloatingWindow *&window)
    {
        auto panel = panels.make(false);
        window = nullptr;
        QQuickItem *item = card();
        if (!item)
            return panel;
        item->setSize(frame.size());
        panel->setContent(item);
        panel->setSurface(QRect(24, 24, frame.width() - 48, frame.height() - 48), 18);
        window = qobject_cast<Platform::FloatingWindow *>(item->window());
        return panel;
    }

    /// Checks a window at `frame` while shown and after it is hidden.
    void checkShownThenGone(Shown &kind, const QRect &frame)
    {
        kind.show(frame);
        ASSERT_TRUE(kind.window);
        const QPoint middle = frame.center();
        ASSERT_TRUE(Testing::waitUntil([&] { return near(desk->pixel(middle.x(), middle.y()), content); }, patience))
            << text(desk->pixel(middle.x(), middle.y())) << " at " << frame.x() << " viewable "
            << desk->viewable(kind.window->winId()) << " exposed " << kind.window->isExposed() << " placed "
            << desk->onScreen(kind.window->winId()).x() << "," << desk->onScreen(kind.window->winId()).y();
        EXPECT_TRUE(desk->viewable(kind.window->winId()));
        // No frame of the window manager round it: it sits where it was put.
        EXPECT_EQ(desk->onScreen(kind.window->winId()), frame.topLeft());
        // The shadow margin and the cut corner show what is beneath, never
        // black; the surface's edge shows the card.
        for (const QPoint at :
             {frame.topLeft() + QPoint(6, 6), frame.topLeft() + QPoint(25, 25), frame.bottomRight() - QPoint(6, 6)})
            EXPECT_TRUE(near(desk->pixel(at.x(), at.y()), beneath))
                << at.x() << "," << at.y() << " " << text(desk->pixel(at.x(), at.y()));
        const QPoint edge = frame.topLeft() + QPoint(frame.width() / 2, 26);
        EXPECT_TRUE(near(desk->pixel(edge.x(), edge.y()), content)) << text(desk->pixel(edge.x(), edge.y()));

        kind.hide();
        EXPECT_TRUE(Testing::waitUntil([&] { return !desk->viewable(kind.window->winId()); }, patience));
        EXPECT_TRUE(Testing::waitUntil([&] { return near(desk->pixel(middle.x(), middle.y()), beneath); }, patience))
            << text(desk->pixel(middle.x(), middle.y()));
    }

    static QProcess *s_wm;
    std::unique_ptr<Platform::WindowEdgePanels> m_edgePanels;
    std::unique_ptr<Desk> desk;
    std::unique_ptr<Platform::SystemCompositing> compositing;
    QProcess compositor;
    QQmlEngine engine;
};

QProcess *FloatingWindowX11::s_wm = nullptr;

// The app's main window comes first and has no alpha channel; a panel made
// after it still draws its card, with or without a compositor, whatever
// render loop draws them.
TEST_P(FloatingWindowX11, APanelMadeAfterAnOpaqueMainWindowShowsItsCard)
{
    QQuickWindow main;
    main.setColor(Qt::white);
    main.setGeometry(0, 0, 100, 100);
    main.show();
    ASSERT_TRUE(Testing::waitUntil([&] { return main.isExposed(); }, patience));
    Platform::WindowPanels panels({}, look());
    const QRect frame(200, 150, 320, 200);
    Platform::FloatingWindow *window = nullptr;
    auto panel = cardPanel(panels, frame, window);
    ASSERT_TRUE(window);
    Shown kind{[&](const QRect &f) {
                   panel->setFrame(f);
                   panel->show();
               },
               [&] { panel->hide(); }, window};
    checkShownThenGone(kind, frame);
}

TEST_P(FloatingWindowX11, APanelShowsItsCardWhileShownAndWhatIsBeneathOnceHidden)
{
    Platform::WindowPanels panels({}, look());
    const QRect frame(200, 150, 320, 200);
    Platform::FloatingWindow *window = nullptr;
    auto panel = cardPanel(panels, frame, window);
    ASSERT_TRUE(window);
    EXPECT_FALSE(desk->viewable(window->winId())); // made, not mapped
    // Translucent only over a compositor, and only where each window has a
    // context of its own.
    EXPECT_EQ(window->opaque(), !GetParam() || qgetenv("QSG_RENDER_LOOP") == QByteArrayLiteral("basic"));
    Shown kind{[&](const QRect &f) {
                   panel->setFrame(f);
                   panel->show();
               },
               [&] { panel->hide(); }, window};
    checkShownThenGone(kind, frame);
    // Shown again, it draws again.
    checkShownThenGone(kind, frame.translated(40, 60));
}

TEST_P(FloatingWindowX11, AnEdgePanelTakesTheKeyboardWithoutAFrame)
{
    QQuickItem *item = nullptr;
    Platform::WindowEdgePanels panels(
        [&](Platform::EdgeWindow &window) {
            item = card();
            if (!item)
                return;
            item->setParentItem(window.contentItem());
            item->setParent(&window);
            item->setSize(QSizeF(window.width(), window.height()));
            QObject::connect(&window, &QWindow::widthChanged, item,
                             [item, &window] { item->setWidth(window.width()); });
            QObject::connect(&window, &QWindow::heightChanged, item,
                             [item, &window] { item->setHeight(window.height()); });
        },
        {}, look());
    auto panel = panels.make();
    ASSERT_TRUE(item);
    auto *window = qobject_cast<Platform::EdgeWindow *>(item->window());
    ASSERT_TRUE(window);
    window->setSurface(QRect(24, 24, 320 - 48, 240 - 48), 18);
    Shown kind{[&](const QRect &f) {
                   panel->setFrame(f, false);
                   panel->showFront();
                   // A click into its field: the window manager must still
                   // leave it bare.
                   panel->makeKey();
               },
               [&] { panel->hide(); }, window};
    checkShownThenGone(kind, QRect(420, 200, 320, 240));
    // Unfolded again after giving the keyboard up: still bare.
    checkShownThenGone(kind, QRect(380, 120, 320, 240));
}

// Hidden at once after it was shown (Escape right after the shortcut, a
// tap of the dictation key, the recording's column ended as it came): nothing
// may stay on the screen, a few times over, for a plain panel and for the
// live-words column alike.
TEST_P(FloatingWindowX11, AWindowHiddenRightAfterItShowsStaysOffTheScreen)
{
    const QRect frame(200, 150, 320, 200);
    Platform::WindowPanels panels({}, look());
    Platform::FloatingWindow *floating = nullptr;
    auto panel = cardPanel(panels, frame, floating);
    ASSERT_TRUE(floating);
    Platform::WindowEdgePanels *edgePanels = nullptr;
    Platform::EdgeWindow *edge = nullptr;
    QQuickItem *item = nullptr;
    auto column = columnPanel(edgePanels, frame.size(), edge, item);
    ASSERT_TRUE(edge);
    const Shown kinds[] = {{[&](const QRect &f) {
                                panel->setFrame(f);
                                panel->show();
                            },
                            [&] { panel->hide(); }, floating},
                           {[&](const QRect &f) {
                                column->setFrame(f, false);
                                column->showFront();
                            },
                            [&] { column->hide(); }, edge}};
    for (Shown kind : kinds) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(testing::Message() << (kind.window == edge ? "column" : "panel") << " round " << round);
            kind.show(frame);
            kind.hide();
            // The server has done what the app asked before the screen is
            // read: the map and unmap come from another connection, and
            // the map alone may be done by the first read.
            std::free(xcb_get_input_focus_reply(Platform::X11Windows::appConnection(),
                                                xcb_get_input_focus(Platform::X11Windows::appConnection()), nullptr));
            EXPECT_FALSE(Testing::waitUntil([&] { return desk->viewable(kind.window->winId()); },
                                            std::chrono::milliseconds(1500)))
                << "the window is on the screen after it was hidden";
            const QPoint middle = frame.center();
            EXPECT_TRUE(
                Testing::waitUntil([&] { return near(desk->pixel(middle.x(), middle.y()), beneath); }, patience))
                << text(desk->pixel(middle.x(), middle.y()));
            // Shown once in full in between, so each round starts from a
            // window that came and went.
            checkShownThenGone(kind, frame);
        }
    }
}

// The live-words column under a compositor drawing shadows: at rest its
// margin shows what is beneath (no window manager frames it, so no shadow
// box); a click into its note field lets the window manager frame it and
// give it the keyboard, and what is typed lands in the field; once the user
// goes on in another window it is bare again, where it was, and still shows.
TEST_P(FloatingWindowX11, TheColumnIsBareAtRestAndTakesTypingOnlyOnceItsFieldIsClicked)
{
    withShadows();
    if (HasFatalFailure() || IsSkipped())
        return;
    const QRect frame(420, 120, 320, 240);
    Platform::WindowEdgePanels *edgePanels = nullptr;
    Platform::EdgeWindow *window = nullptr;
    QQuickItem *item = nullptr;
    auto column = columnPanel(edgePanels, frame.size(), window, item, columnQml);
    ASSERT_TRUE(window);
    column->setFrame(frame, false);
    column->showFront();
    const QPoint middle = frame.center();
    ASSERT_TRUE(Testing::waitUntil([&] { return near(desk->pixel(middle.x(), middle.y()), content); }, patience));
    // The margin and a cut corner show what is beneath; at first also just
    // outside the frame on each side, where a shadow would fall. (Once the
    // manager framed the column, xcompmgr leaves the frame's shadow outside
    // it until something paints there again; inside, it is gone.)
    const auto bareMargin = [&](const char *when, bool outside) {
        EXPECT_TRUE(desk->unmanaged(window->winId())) << when;
        EXPECT_EQ(desk->onScreen(window->winId()), frame.topLeft()) << when;
        QList<QPoint> spots{frame.topLeft() + QPoint(6, 6), frame.topLeft() + QPoint(25, 25),
                            frame.bottomRight() - QPoint(6, 6), frame.bottomLeft() + QPoint(30, -6)};
        if (outside)
            spots << frame.topLeft() - QPoint(4, 4) << frame.bottomRight() + QPoint(4, 4)
                  << frame.bottomLeft() + QPoint(30, 6);
        for (const QPoint at : spots)
            EXPECT_TRUE(Testing::waitUntil([&] { return near(desk->pixel(at.x(), at.y()), beneath); }, patience))
                << when << ": " << at.x() << "," << at.y() << " " << text(desk->pixel(at.x(), at.y()));
        EXPECT_TRUE(near(desk->pixel(middle.x(), middle.y()), content)) << when;
    };
    bareMargin("at rest", true);
    EXPECT_FALSE(window->isActive());
    EXPECT_FALSE(window->keyboardTaken());

    // Another window of the app has the keyboard, as the user's own
    // application would.
    QQuickWindow other;
    other.setColor(Qt::white);
    other.setGeometry(20, 20, 200, 150);
    other.show();
    other.requestActivate();
    ASSERT_TRUE(Testing::waitUntil([&] { return other.isActive(); }, patience));

    // A click into the note field: the window manager frames the column
    // and gives it the keyboard; keys typed on the keyboard reach the field.
    desk->click(frame.bottomLeft() + QPoint(60, -40 - 15));
    ASSERT_TRUE(Testing::waitUntil([&] { return window->isActive(); }, patience)) << "the column never took the focus";
    EXPECT_TRUE(window->keyboardTaken());
    EXPECT_FALSE(desk->unmanaged(window->winId()));
    EXPECT_EQ(desk->onScreen(window->winId()), frame.topLeft());
    EXPECT_TRUE(column->isKey());
    for (const KeySym key : {XK_h, XK_i})
        desk->type(key);
    EXPECT_TRUE(Testing::waitUntil([&] { return item->property("note").toString() == QStringLiteral("hi"); }, patience))
        << "the field has \"" << item->property("note").toString().toStdString() << "\"";

    // The user goes on in the other window: the column gives the keyboard
    // up and is bare again, in its place, still shown.
    other.requestActivate();
    ASSERT_TRUE(Testing::waitUntil([&] { return other.isActive(); }, patience));
    EXPECT_TRUE(Testing::waitUntil([&] { return !window->keyboardTaken() && window->isVisible(); }, patience));
    EXPECT_TRUE(Testing::waitUntil([&] { return desk->viewable(window->winId()) && desk->unmanaged(window->winId()); },
                                   patience));
    ASSERT_TRUE(Testing::waitUntil([&] { return near(desk->pixel(middle.x(), middle.y()), content); }, patience));
    bareMargin("after typing", false);
    EXPECT_EQ(item->property("note").toString(), QStringLiteral("hi"));

    // Keys typed now go to the other window, not the column.
    desk->type(XK_j);
    EXPECT_FALSE(Testing::waitUntil([&] { return item->property("note").toString() != QStringLiteral("hi"); },
                                    std::chrono::milliseconds(300)));
    column->hide();
    EXPECT_TRUE(Testing::waitUntil([&] { return !desk->viewable(window->winId()); }, patience));
}

// A compositor started or stopped while the app runs: a shown panel goes on
// showing its card and, in its margin, what is beneath. One made while
// nothing composited has no alpha channel and stays opaque.
TEST_P(FloatingWindowX11, PanelsFollowACompositorStartedOrStopped)
{
    Platform::WindowPanels panels({}, look());
    const QRect frame(100, 100, 300, 180);
    const auto make = [&] {
        Platform::FloatingWindow *window = nullptr;
        auto panel = cardPanel(panels, frame, window);
        panel->setFrame(frame);
        return std::make_pair(std::move(panel), window);
    };
    auto [panel, window] = make();
    ASSERT_TRUE(window);
    panel->show();
    const QPoint middle = frame.center();
    ASSERT_TRUE(Testing::waitUntil([&] { return near(desk->pixel(middle.x(), middle.y()), content); }, patience));

    QSignalSpy changed(compositing.get(), &Platform::Compositing::activeChanged);
    if (GetParam())
        stopCompositor();
    else
        ASSERT_TRUE(startCompositor());
    ASSERT_TRUE(Testing::waitUntil([&] { return compositing->active() != GetParam(); }, patience));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(window->opaque());
    EXPECT_EQ(window->color(), opaqueFill);
    const QPoint margin = frame.topLeft() + QPoint(6, 6);
    EXPECT_TRUE(Testing::waitUntil(
        [&] {
            return near(desk->pixel(middle.x(), middle.y()), content)
                   && near(desk->pixel(margin.x(), margin.y()), beneath);
        },
        patience))
        << text(desk->pixel(middle.x(), middle.y())) << " " << text(desk->pixel(margin.x(), margin.y()));
}

// Not framed, the window manager does not stack it: a window that opens and
// is raised after the panel shows stays beneath it.
TEST_P(FloatingWindowX11, APanelStaysAboveAWindowRaisedAfterIt)
{
    Platform::WindowPanels panels({}, look());
    const QRect frame(200, 150, 320, 200);
    Platform::FloatingWindow *window = nullptr;
    auto panel = cardPanel(panels, frame, window);
    ASSERT_TRUE(window);
    panel->setFrame(frame);
    panel->show();
    const QPoint middle = frame.center();
    ASSERT_TRUE(Testing::waitUntil([&] { return near(desk->pixel(middle.x(), middle.y()), content); }, patience));

    QQuickWindow main;
    main.setColor(Qt::white);
    main.setGeometry(100, 100, 500, 400);
    main.show();
    main.raise();
    main.requestActivate();
    ASSERT_TRUE(
        Testing::waitUntil([&] { return main.isActive() && near(desk->pixel(150, 450), Qt::white); }, patience));
    EXPECT_TRUE(near(desk->pixel(middle.x(), middle.y()), content)) << text(desk->pixel(middle.x(), middle.y()));
}

class ClearOverlay : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(QRect(QPoint(0, 0), size()), Qt::transparent);
        p.fillRect(QRect(390, 290, 20, 20), content);
    }
};

// The screen-wide overlay the ink is drawn on while the key is held: where
// it draws nothing the screen shows through unchanged, also under a
// compositor drawing shadows (framed, it darkened the whole screen).
TEST_P(FloatingWindowX11, AScreenWideOverlayLeavesTheScreenAsItIs)
{
    withShadows();
    if (HasFatalFailure() || IsSkipped())
        return;
    ClearOverlay overlay;
    Platform::QtScreenSource screens;
    // Without a compositor no overlay is made (it would show black).
    ASSERT_EQ(screens.overlaysSupported(0), GetParam());
    if (!GetParam())
        return;
    screens.prepareOverlay(overlay, 0);
    overlay.show();
    ASSERT_TRUE(Testing::waitUntil([&] { return near(desk->pixel(400, 300), content); }, patience));
    for (const QPoint at : {QPoint(100, 100), QPoint(380, 300), QPoint(700, 500), QPoint(795, 595)})
        EXPECT_TRUE(Testing::waitUntil([&] { return near(desk->pixel(at.x(), at.y()), beneath); }, patience))
            << at.x() << "," << at.y() << " " << text(desk->pixel(at.x(), at.y()));
}

// A compositor drawing shadows (xcompmgr -c) puts a dark rectangle under
// every window framed by the window manager, whatever its alpha: under a
// panel the transparent margin showed it as a hard-edged box, under a
// screen-wide overlay the whole screen darkened. Floating windows are not
// framed, so nothing is drawn under them but what they draw.
TEST_P(FloatingWindowX11, NoShadowBoxUnderAPanelWhereTheCompositorDrawsShadows)
{
    withShadows();
    if (HasFatalFailure() || IsSkipped())
        return;
    Platform::WindowPanels panels({}, look());
    const QRect frame(200, 150, 320, 200);
    Platform::FloatingWindow *window = nullptr;
    auto panel = cardPanel(panels, frame, window);
    ASSERT_TRUE(window);
    panel->setFrame(frame);
    panel->show();
    const QPoint middle = frame.center();
    ASSERT_TRUE(Testing::waitUntil([&] { return near(desk->pixel(middle.x(), middle.y()), content); }, patience));
    EXPECT_EQ(window->opaque(), !GetParam());
    // The margin, a cut corner and the spot just outside the frame where
    // the shadow would fall show what is beneath.
    for (const QPoint at : {frame.topLeft() + QPoint(6, 6), frame.topLeft() + QPoint(25, 25),
                            frame.bottomRight() - QPoint(6, 6), frame.topLeft() - QPoint(4, 4)})
        EXPECT_TRUE(Testing::waitUntil([&] { return near(desk->pixel(at.x(), at.y()), beneath); }, patience))
            << at.x() << "," << at.y() << " " << text(desk->pixel(at.x(), at.y()));
    // Hidden, nothing of it stays behind.
    panel->hide();
    for (const QPoint at : {middle, frame.topLeft() + QPoint(6, 6), frame.topLeft() - QPoint(4, 4)})
        EXPECT_TRUE(Testing::waitUntil([&] { return near(desk->pixel(at.x(), at.y()), beneath); }, patience))
            << at.x() << "," << at.y() << " " << text(desk->pixel(at.x(), at.y()));
}

// The islands' panels are made click-through at rest, before they have a
// place. Setting the input shape then made the native window at Qt's
// default size, to be resized when placed: xcompmgr -c, seeing the resize
// of a window it had not yet mapped, kept a shadow for it as for an opaque
// one, and the whole panel showed as a grey box, which stayed on the
// screen a while after the panel hid.
TEST_P(FloatingWindowX11, APanelMadeClickThroughBeforeItIsPlacedHasNoShadowBox)
{
    withShadows();
    if (HasFatalFailure() || IsSkipped())
        return;
    Platform::WindowPanels panels({}, look());
    const QRect frame(200, 150, 320, 200);
    auto panel = panels.make(false);
    panel->setClickThrough(true);
    QQuickItem *item = card();
    ASSERT_TRUE(item);
    item->setSize(frame.size());
    panel->setContent(item);
    panel->setSurface(QRect(24, 24, frame.width() - 48, frame.height() - 48), 18);
    panel->setFrame(frame);
    panel->show();
    EXPECT_TRUE(panel->clickThrough());
    const QPoint middle = frame.center();
    ASSERT_TRUE(Testing::waitUntil([&] { return near(desk->pixel(middle.x(), middle.y()), content); }, patience));
    for (const QPoint at : {frame.topLeft() + QPoint(6, 6), frame.topLeft() + QPoint(25, 25),
                            frame.bottomRight() - QPoint(6, 6), frame.topLeft() - QPoint(4, 4)})
        EXPECT_TRUE(Testing::waitUntil([&] { return near(desk->pixel(at.x(), at.y()), beneath); }, patience))
            << at.x() << "," << at.y() << " " << text(desk->pixel(at.x(), at.y()));
    panel->hide();
    for (const QPoint at : {middle, frame.topLeft() + QPoint(6, 6), frame.topLeft() - QPoint(4, 4)})
        EXPECT_TRUE(Testing::waitUntil([&] { return near(desk->pixel(at.x(), at.y()), beneath); }, patience))
            << at.x() << "," << at.y() << " " << text(desk->pixel(at.x(), at.y()));
}

INSTANTIATE_TEST_SUITE_P(Compositor, FloatingWindowX11, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "xcompmgr" : "none"); });

TEST(FloatingWindowShape, RoundedRegionKeepsTheEdgesAndCutsTheCorners)
{
    const QRect rect(10, 20, 100, 60);
    const QRegion region = Platform::FloatingWindow::roundedRegion(rect, 12);
    EXPECT_EQ(region.boundingRect(), rect);
    for (const QPoint in : {QPoint(60, 20), QPoint(10, 50), QPoint(109, 50), QPoint(60, 79), QPoint(14, 24)})
        EXPECT_TRUE(region.contains(in)) << in.x() << "," << in.y();
    for (const QPoint out : {QPoint(10, 20), QPoint(109, 20), QPoint(10, 79), QPoint(109, 79), QPoint(12, 21)})
        EXPECT_FALSE(region.contains(out)) << out.x() << "," << out.y();
    // A radius past half the side is held there; none leaves the rectangle.
    EXPECT_EQ(Platform::FloatingWindow::roundedRegion(rect, 0), QRegion(rect));
    EXPECT_EQ(Platform::FloatingWindow::roundedRegion(rect, 500).boundingRect(), rect);
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("VELTO_UNDER_TEST", "1");
    std::unique_ptr<Testing::XvfbDisplay> xvfb;
    if (!GTEST_FLAG_GET(list_tests)) {
        xvfb = std::make_unique<Testing::XvfbDisplay>(QByteArrayLiteral("800x600x24"));
        if (xvfb->ok()) {
            g_display = xvfb->name();
            qputenv("DISPLAY", g_display);
            qputenv("QT_QPA_PLATFORM", "xcb");
            qunsetenv("WAYLAND_DISPLAY");
        }
    }
    if (g_display.isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int rc = 0;
    {
        QGuiApplication app(argc, argv);
        if (!g_display.isEmpty())
            Platform::chooseRenderLoop(); // as the app does on this server
        rc = RUN_ALL_TESTS();
    }
    return rc;
}
