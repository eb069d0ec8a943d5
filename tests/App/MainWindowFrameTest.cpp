// The main window on a real X server: it asks the window manager for its
// frame, and under openbox a press and release at the same instant on the
// bare page (a touchpad's tap) leaves the window where it was while the
// pointer moves on. Its own program, because the xcb platform has to be
// chosen before Qt starts.

#include "CueAccess.h"
#include "Features/Spotter/SpotterController.h"
#include "Features/Settings/Store/Settings.h"
#include "MainWindowFixture.h"
#include "Support/SystemTest.h"
#include "XvfbMain.h"

#include "Platform/UserDefaults.h"
#include "Platform/Windows/WindowPlacement.h"

#include <VeltoQmlPlugins.h>

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <xcb/xcb.h>

#include <memory>

using namespace Velto;

namespace {

QByteArray g_display;

xcb_connection_t *connection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection(), xcb_intern_atom(connection(), 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return value;
}

/// The window's _MOTIF_WM_HINTS as five numbers (flags, functions,
/// decorations, input mode, status); empty when the window has none.
QList<quint32> motifHints(WId window)
{
    const xcb_atom_t hints = atom("_MOTIF_WM_HINTS");
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(connection(),
                               xcb_get_property(connection(), 0, xcb_window_t(window), hints, hints, 0, 5), nullptr);
    QList<quint32> values;
    if (reply && reply->format == 32) {
        const auto *data = static_cast<const quint32 *>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
            values.append(data[i]);
    }
    free(reply);
    return values;
}

/// Where the window's top left corner is on the screen, as the X server says.
QPoint onScreen(WId window)
{
    xcb_translate_coordinates_reply_t *reply = xcb_translate_coordinates_reply(
        connection(),
        xcb_translate_coordinates(connection(), xcb_window_t(window),
                                  xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root, 0, 0),
        nullptr);
    const QPoint at = reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
    free(reply);
    return at;
}

/// True once a window manager has claimed the screen.
bool managed()
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection(), xcb_get_property(connection(), 0, root, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    const bool yes = reply && xcb_get_property_value_length(reply) == 4;
    free(reply);
    return yes;
}

class MainWindowFrameTest : public Testing::MainWindowFixture {
protected:
    void SetUp() override
    {
        if (g_display.isEmpty() || !connection())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("Xvfb did not start");
        MainWindowFixture::SetUp();
    }
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        if (wm.state() != QProcess::NotRunning) {
            wm.terminate();
            if (!wm.waitForFinished(5000))
                wm.kill();
        }
    }

    /// Starts openbox and waits until it manages the screen; empty when it
    /// does, else why not.
    QString startOpenbox()
    {
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty())
            return QStringLiteral("openbox is not installed");
        wm.start(openbox, {QStringLiteral("--sm-disable")});
        if (!wm.waitForStarted(5000) || !Testing::waitUntil([] { return managed(); }))
            return QStringLiteral("openbox did not start");
        return {};
    }

    QProcess wm;
};

} // namespace

TEST_F(MainWindowFrameTest, TheWindowAsksTheWindowManagerForItsFrame)
{
    open();
    const QList<quint32> hints = motifHints(window->winId());
    ASSERT_EQ(hints.size(), 5);
    // Decorations are named (flag bit 2) and some are asked for: the border
    // and title where the desktop draws them, not none.
    EXPECT_TRUE(hints[0] & 2u) << hints[0];
    EXPECT_NE(hints[2], 0u);
    EXPECT_TRUE(hints[2] & (1u | 2u)) << hints[2];
}

TEST_F(MainWindowFrameTest, ATapOnTheBarePageLeavesTheWindowWhereItIsUnderOpenbox)
{
    if (const QString why = startOpenbox(); !why.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());

    setOnboardingDone(true);
    open();
    signIn(QStringLiteral("ada"));
    ASSERT_TRUE(find("appShell"));
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The frame is in place once openbox has moved the window into it.
    QPoint before;
    ASSERT_TRUE(Testing::waitUntil([&] {
        before = onScreen(window->winId());
        return before.y() > 0;
    })) << "openbox never framed the window";
    ASSERT_TRUE(settle());

    // Low in the sidebar, below its rows and above the account: no control.
    auto *sidebar = find("sidebar");
    ASSERT_TRUE(sidebar);
    const QPointF bare = onWindow(sidebar).center() + QPointF(0, onWindow(sidebar).height() * 0.2);
    const QPoint tap = before + bare.toPoint();

    Display *dpy = XOpenDisplay(g_display.constData());
    ASSERT_TRUE(dpy);
    XTestFakeMotionEvent(dpy, -1, tap.x(), tap.y(), CurrentTime);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XSync(dpy, False);
    // The pointer wanders off with no button held; a window glued to it
    // would follow.
    for (int step = 1; step <= 10; ++step) {
        XTestFakeMotionEvent(dpy, -1, tap.x() + step * 15, tap.y() + step * 10, CurrentTime);
        XSync(dpy, False);
    }
    XCloseDisplay(dpy);
    EXPECT_FALSE(
        Testing::waitUntil([&] { return onScreen(window->winId()) != before; }, std::chrono::milliseconds(1500)))
        << "the window moved to " << onScreen(window->winId()).x() << "," << onScreen(window->winId()).y();
    shoot(QStringLiteral("framed-by-openbox"));
}

TEST_F(MainWindowFrameTest, UnderOpenboxTheNextLaunchOpensTheWindowWhereAndAsLargeAsItWasLeft)
{
    if (const QString why = startOpenbox(); !why.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("defaults.json"));
    const QString key = QStringLiteral("mainWindowFrame");

    QPoint left;
    {
        Platform::UserDefaults defaults(file);
        open();
        Platform::WindowPlacement placement(window.get(), &defaults, key);
        EXPECT_FALSE(placement.restore());
        ASSERT_TRUE(Testing::waitUntil([&] { return onScreen(window->winId()).y() > 0; }));
        // The user drags and resizes it.
        window->setFramePosition(QPoint(140, 90));
        window->resize(1000, 700);
        ASSERT_TRUE(Testing::waitUntil([&] {
            left = onScreen(window->winId());
            const QPoint frame = window->framePosition();
            return window->size() == QSize(1000, 700) && left.y() > 0
                   && defaults.stringValue(key) == QStringLiteral("%1 %2 1000 700").arg(frame.x()).arg(frame.y());
        })) << defaults.stringValue(key).value_or(QStringLiteral("(none)")).toStdString();
        window.reset(); // quits
    }

    Platform::UserDefaults defaults(file);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Velto/App/Main.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    window.reset(qobject_cast<QQuickWindow *>(
        component.createWithInitialProperties({{QStringLiteral("app"), QVariant::fromValue<QObject *>(model.get())}})));
    ASSERT_TRUE(window);
    Platform::WindowPlacement placement(window.get(), &defaults, key);
    ASSERT_TRUE(placement.restore());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_TRUE(Testing::waitUntil([&] { return onScreen(window->winId()) == left; }))
        << onScreen(window->winId()).x() << "," << onScreen(window->winId()).y() << " not " << left.x() << ","
        << left.y();
    EXPECT_EQ(window->size(), QSize(1000, 700));
}

// Closed (to the tray, or to ask its question while recording) and shown
// again, the window comes back where the user left it, however often:
// openbox places a window that maps anew unless it is told where it goes.
TEST_F(MainWindowFrameTest, UnderOpenboxAWindowClosedAndShownAgainComesBackWhereItWasLeft)
{
    if (const QString why = startOpenbox(); !why.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
    QTemporaryDir folder;
    Platform::UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    open();
    Platform::WindowPlacement placement(window.get(), &defaults, QStringLiteral("mainWindowFrame"));
    ASSERT_TRUE(Testing::waitUntil([&] { return onScreen(window->winId()).y() > 0; }));
    // The user moves it: openbox moves the frame (as a drag would, told here
    // as a pager tells it), and Qt only hears where it went.
    QPoint framed;
    ASSERT_TRUE(Testing::waitUntil([&] {
        framed = window->framePosition();
        return onScreen(window->winId()).y() > framed.y();
    }));
    Display *dpy = XOpenDisplay(g_display.constData());
    ASSERT_TRUE(dpy);
    XEvent move{};
    move.xclient.type = ClientMessage;
    move.xclient.window = Window(window->winId());
    move.xclient.message_type = XInternAtom(dpy, "_NET_MOVERESIZE_WINDOW", False);
    move.xclient.format = 32;
    // North-west gravity, x and y given, from a pager.
    move.xclient.data.l[0] = 1 | (1 << 8) | (1 << 9) | (2 << 12);
    move.xclient.data.l[1] = framed.x() + 130;
    move.xclient.data.l[2] = framed.y() + 90;
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &move);
    XCloseDisplay(dpy);
    QPoint left;
    ASSERT_TRUE(Testing::waitUntil([&] {
        left = onScreen(window->winId());
        return window->framePosition() == framed + QPoint(130, 90);
    })) << window->framePosition().x()
        << "," << window->framePosition().y() << " from " << framed.x() << "," << framed.y();
    const QString kept = QStringLiteral("%1 %2 ").arg(framed.x() + 130).arg(framed.y() + 90);

    for (int round = 0; round < 3; ++round) {
        window->close();
        ASSERT_TRUE(Testing::waitUntil([&] { return !window->isVisible(); }));
        placement.bringBack();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_TRUE(Testing::waitUntil([&] { return onScreen(window->winId()) == left; }))
            << "round " << round << ": " << onScreen(window->winId()).x() << "," << onScreen(window->winId()).y()
            << " not " << left.x() << "," << left.y();
        // What stays in the defaults is where it was left, too.
        EXPECT_TRUE(Testing::waitUntil([&] {
            return defaults.stringValue(QStringLiteral("mainWindowFrame")).value_or(QString()).startsWith(kept);
        })) << defaults.stringValue(QStringLiteral("mainWindowFrame")).value_or(QString()).toStdString();
    }
}

// From launch to quit a user sees the main window and nothing else of Velto's
// at rest: the dictation island, the call card, the update island, the
// recording's tab and the Spotter panel are all made yet unmapped, Spotter's
// tour included (it waits for the user to open the panel).
TEST_F(MainWindowFrameTest, AtRestNothingButTheMainWindowIsViewable)
{
    if (const QString why = startOpenbox(); !why.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());

    Standin::installCueAccess(server, Standin::bearerOwner("token-ada", QStringLiteral("ada")));
    model->settings()->setSpotterOn(true);
    setOnboardingDone(true);
    open();
    model->buildIsland();
    signIn(QStringLiteral("ada"));
    ASSERT_TRUE(find("appShell"));
    // Spotter is allowed: its tour is offered now.
    ASSERT_TRUE(Testing::waitUntil([&] { return model->spotter()->allowed(); }));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(model->spotter()->visible());

    xcb_connection_t *c = connection();
    const auto viewable = [c](QWindow *w) {
        xcb_get_window_attributes_reply_t *reply =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(w->winId())), nullptr);
        const bool yes = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        free(reply);
        return yes;
    };
    int others = 0;
    for (QWindow *w : QGuiApplication::allWindows()) {
        if (w == window.get())
            continue;
        ++others;
        // A floating panel gets its native window when it first shows.
        if (w->handle()) {
            EXPECT_FALSE(viewable(w)) << w->metaObject()->className() << " \"" << w->title().toStdString() << "\"";
        }
    }
    EXPECT_GT(others, 0) << "the island's panel is made at start";
}

int main(int argc, char **argv)
{
    return Testing::runOnXvfb(argc, argv, g_display);
}
