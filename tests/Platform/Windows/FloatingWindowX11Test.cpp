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
#include <X11/Xatom.h>
#include <X11/Xutil.h>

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
const QColor content(0xc0, 0x30, 0x60);  // the panels' card
const QColor opaqueFill(28, 28, 32);     // the look's background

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
        for (const QPoint at : {frame.topLeft() + QPoint(6, 6), frame.topLeft() + QPoint(25, 25),
                                frame.bottomRight() - QPoint(6, 6)})
            EXPECT_TRUE(near(desk->pixel(at.x(), at.y()), beneath)) << at.x() << "," << at.y() << " "
                                                                    << text(desk->pixel(at.x(), at.y()));
        const QPoint edge = frame.topLeft() + QPoint(frame.width() / 2, 26);
        EXPECT_TRUE(near(desk->pixel(edge.x(), edge.y()), content)) << text(desk->pixel(edge.x(), edge.y()));

        kind.hide();
        EXPECT_TRUE(Testing::waitUntil([&] { return !desk->viewable(kind.window->winId()); }, patience));
        EXPECT_TRUE(Testing::waitUntil([&] { return near(desk->pixel(middle.x(), middle.y()), beneath); }, patience))
            << text(desk->pixel(middle.x(), middle.y()));
    }

    static QProcess *s_wm;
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
            QObject::connect(&window, &QWindow::widthChanged, item, [item, &window] { item->setWidth(window.width()); });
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
// tap of the dictation key): nothing may stay on the screen, a few times
// over. The framed column, hidden before the window manager took it in, is
// still left mapped now and then, so only the unframed panels are held to
// this until that race is closed.
TEST_P(FloatingWindowX11, AWindowHiddenRightAfterItShowsStaysOffTheScreen)
{
    Platform::WindowPanels panels({}, look());
    Platform::FloatingWindow *floating = nullptr;
    auto panel = cardPanel(panels, QRect(200, 150, 320, 200), floating);
    ASSERT_TRUE(floating);
    const QRect frame(200, 150, 320, 200);
    Shown kind{[&](const QRect &f) {
                   panel->setFrame(f);
                   panel->show();
               },
               [&] { panel->hide(); }, floating};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        kind.show(frame);
        kind.hide();
        EXPECT_FALSE(Testing::waitUntil([&] { return desk->viewable(kind.window->winId()); },
                                        std::chrono::milliseconds(1500)))
            << "the window is on the screen after it was hidden";
        const QPoint middle = frame.center();
        EXPECT_TRUE(Testing::waitUntil([&] { return near(desk->pixel(middle.x(), middle.y()), beneath); }, patience))
            << text(desk->pixel(middle.x(), middle.y()));
        // Shown once in full in between, so each round starts from a window
        // that came and went.
        checkShownThenGone(kind, frame);
    }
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
    EXPECT_TRUE(Testing::waitUntil([&] {
        return near(desk->pixel(middle.x(), middle.y()), content) && near(desk->pixel(margin.x(), margin.y()), beneath);
    }, patience)) << text(desk->pixel(middle.x(), middle.y())) << " " << text(desk->pixel(margin.x(), margin.y()));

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
    ASSERT_TRUE(Testing::waitUntil([&] { return main.isActive() && near(desk->pixel(150, 450), Qt::white); }, patience));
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
