// The call card on a private X server: its window carries the floating
// states and an input hint of false at its computed frame, a real click on
// "Record" (XTest) reaches the detector while the keyboard focus stays on
// another client's window, and hiding the card takes the window away.

#include "X11TestMain.h"

#include "DetectorFixture.h"
#include "Features/Meetings/CallPromptPanel.h"
#include "Platform/Clock.h"
#include "Platform/Screen/QtScreens.h"
#include "Platform/Screen/Ticker.h"
#include "Support/Animations.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"
#include "Support/LentIcons.h"

#include <VeltoQmlPlugins.h>

#include <gtest/gtest.h>

#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

using namespace Velto;
using namespace Velto::Testing;

namespace {

// Xlib's default handler ends the process on a protocol error. Errors are expected here, such as
// asking about a window that is already gone, and the callers read the outcome from return values
// instead.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

/// Another client of the display: owns a focused window, reads other
/// windows' properties and clicks through XTest.
class OtherClient {
public:
    // Opens its own connection, so the server treats it as a client apart from the application
    // under test. When the display cannot be opened the object stays empty and ok returns false.
    explicit OtherClient(const QByteArray &name) : m_dpy(XOpenDisplay(name.constData()))
    {
        if (!m_dpy)
            return;
        // The handler is set for the whole process, not just for this connection.
        XSetErrorHandler(ignoreErrors);
        m_window = XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), 0, 600, 300, 200, 0, 0, 0);
        XSelectInput(m_dpy, m_window, ExposureMask);
        XMapWindow(m_dpy, m_window);
        // Waits until the server has handled the requests so far, as Xlib otherwise only queues
        // them.
        XSync(m_dpy, False);
    }
    ~OtherClient()
    {
        // Closing the connection also makes the server destroy the window made on it.
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }
    bool ok() const { return m_dpy; }
    Window window() const { return m_window; }
    // Asks again on each try, because the server refuses focus to a window that is not yet
    // viewable and mapping may take a moment. Success is judged by reading the focus back.
    bool takeFocus()
    {
        return waitUntil([&] {
            XSetInputFocus(m_dpy, m_window, RevertToParent, CurrentTime);
            XSync(m_dpy, False);
            return focus() == m_window;
        });
    }
    Window focus()
    {
        Window w = 0;
        int revert = 0;
        XGetInputFocus(m_dpy, &w, &revert);
        return w;
    }
    // Reads the window's state atoms as names. A window without the property, or one that is gone,
    // gives an empty list. The request covers up to 64 atoms.
    QStringList states(Window w)
    {
        QStringList out;
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(m_dpy, w, XInternAtom(m_dpy, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type,
                               &format, &n, &after, &data)
                == Success
            && data) {
            // Xlib hands back 32-bit property items as an array of longs, which is the size of
            // Atom, so the cast fits on 64-bit systems too.
            const auto *atoms = reinterpret_cast<Atom *>(data);
            for (unsigned long i = 0; i < n; ++i) {
                char *name = XGetAtomName(m_dpy, atoms[i]);
                out.append(QString::fromLatin1(name));
                XFree(name);
            }
            XFree(data);
        }
        return out;
    }
    /// Whether the window's WM_HINTS say it takes no input.
    bool noInput(Window w)
    {
        XWMHints *hints = XGetWMHints(m_dpy, w);
        if (!hints)
            return false;
        // The input field only means something when its flag is set, so a window with hints but
        // without that flag does not count as refusing input.
        const bool none = (hints->flags & InputHint) && !hints->input;
        XFree(hints);
        return none;
    }
    /// The window's frame on the root window; empty when it is gone or unmapped.
    QRect frame(Window w)
    {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(m_dpy, w, &a) || a.map_state != IsViewable)
            return {};
        int x = 0, y = 0;
        Window child = 0;
        // The attributes give a position relative to the parent, which may be a window manager's
        // frame. Translating the window's own corner gives root coordinates: a window at (4, 20)
        // in a frame at (100, 50) is at (104, 70).
        XTranslateCoordinates(m_dpy, w, DefaultRootWindow(m_dpy), 0, 0, &x, &y, &child);
        return QRect(x, y, a.width, a.height);
    }
    // The pointer moves first because the press goes to whatever window lies under it. A card
    // covered by another window would therefore miss the click.
    void click(QPoint at)
    {
        XTestFakeMotionEvent(m_dpy, -1, at.x(), at.y(), CurrentTime);
        XTestFakeButtonEvent(m_dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_dpy, 1, False, CurrentTime);
        XSync(m_dpy, False);
    }

private:
    Display *m_dpy = nullptr;
    Window m_window = 0;
};

// Searches the item and then its children depth first, and returns the first visible button with
// exactly this text, or null. The class is matched by name, which avoids Qt's private headers.
QQuickItem *button(QQuickItem *item, const QString &text)
{
    if (!item)
        return nullptr;
    if (item->inherits("QQuickAbstractButton") && item->property("text").toString() == text && item->isVisible())
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = button(child, text))
            return found;
    return nullptr;
}

} // namespace

TEST(CallCardX11, TheCardFloatsUnfocusedAndItsFirstClickRecords)
{
    const X11TestSetup &setup = x11Setup();
    if (setup.display.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE(setup.failure.toStdString());
    OtherClient other(setup.display);
    ASSERT_TRUE(other.ok());
    // The other window must hold the focus before the card appears; otherwise the focus check at
    // the end would prove nothing.
    ASSERT_TRUE(other.takeFocus());

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    Testing::lendIcons(engine);
    Platform::SystemClock clock;
    Platform::QtScreenSource screens;
    Platform::QtTicker ticker;
    QPointer<Platform::FloatingWindow> window;
    Platform::WindowPanels panels([&window](bool) -> std::unique_ptr<Platform::FloatingWindow> {
        auto made = std::make_unique<CallPromptPanel>();
        window = made.get();
        return made;
    });
    MeetingDetector::Deps deps;
    deps.clock = &clock;
    // The clock is given twice, once to the detector and once to the prompt it owns.
    deps.prompt.clock = &clock;
    deps.prompt.screens = &screens;
    deps.prompt.ticker = &ticker;
    deps.prompt.panels = &panels;
    deps.prompt.engine = &engine;
    Design::PlatformIcons icons(std::make_unique<Design::SystemPictureLoader>());
    deps.prompt.icons = CallSourceBadge::installedIcons(icons);
    MeetingDetector detector(std::move(deps));
    FakeCapture capture;
    // The capture records what the detector asks it to start, so the test can follow the click
    // without recording anything.
    detector.bind({[] { return true; }, [] { return MeetingDetector::CallSettings{}; }, &capture});

    MeetingCandidate call;
    call.id = QStringLiteral("zoom-x11");
    call.platform = MeetingPlatform::zoom;
    call.appName = QStringLiteral("zoom.us");
    call.sourceAppId = zoom;
    call.suppressionID = call.id;
    // The card is presented directly, without any detection, so the test covers the way from the
    // card through the detector to the capture.
    detector.prompt().present(call, CallPromptModel::Kind::ask, false);
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return window->isExposed() && detector.prompt().model()->shown(); }));
    // The button is looked up by position further down, so the card must have stopped moving
    // first.
    ASSERT_TRUE(waitForAnimations(window));

    // On X11 this is the server's own window id. It is kept as a plain value so the server can
    // still be asked about it after the Qt window is gone.
    const auto id = Window(window->winId());
    const QRect expected = screens.windowRect(*detector.prompt().frame());
    // The server and a window manager place the window in their own time, so the frame is polled
    // and not read once.
    ASSERT_TRUE(waitUntil([&] { return other.frame(id) == expected; })) << "at its computed frame";
    const QStringList states = other.states(id);
    for (const char *state :
         {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
        EXPECT_TRUE(states.contains(QString::fromLatin1(state))) << state;
    EXPECT_TRUE(other.noInput(id));

    QQuickItem *record = button(window->contentItem(), QStringLiteral("Record"));
    ASSERT_TRUE(record);
    // The button's centre in the window, which the click then adds to the window's corner: a
    // corner at (100, 50) and a centre at (380, 60) give (480, 110) on the root window.
    const QPointF inWindow = record->mapToScene(QPointF(record->width() / 2, record->height() / 2));
    other.click(expected.topLeft() + inWindow.toPoint());
    ASSERT_TRUE(waitUntil([&] { return capture.starts.size() == 1; })) << "the first click pressed Record";
    // The title is made from the platform, as the candidate carries only the application name
    // "zoom.us".
    EXPECT_EQ(capture.starts[0].title, QStringLiteral("Zoom call"));
    EXPECT_EQ(other.focus(), other.window()) << "the focus stayed where it was";

    // Recording from the card hides it; its window goes after the exit.
    EXPECT_FALSE(detector.prompt().model());
    // An empty frame means the window was unmapped or destroyed, and either one ends the wait.
    ASSERT_TRUE(waitUntil([&] { return other.frame(id).isEmpty(); }));
}
