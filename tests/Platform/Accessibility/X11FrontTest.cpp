// The front application on a display without a window manager, read by a
// reader that connected before any client had named a window's process (a
// fresh server, the editor of the self-tests started right after): the
// window that comes later is still known by its process.

#include "XvfbDisplay.h"

#include "Platform/Accessibility/AtspiInternal.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <unistd.h>

using namespace Velto;
using Platform::Accessibility::Internal::X11Front;

namespace {

struct FreeReply {
    void operator()(void *p) const { std::free(p); }
};

xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

TEST(X11Front, AWindowNamedAfterTheReaderConnectedIsKnownByItsProcess)
{
    Testing::XvfbDisplay display;
    if (!display.ok())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("Xvfb did not start");
    const QByteArray before = qgetenv("DISPLAY");
    qputenv("DISPLAY", display.name());

    X11Front front;
    // Nothing holds the focus yet; the reader has its connection and atoms.
    EXPECT_FALSE(front.read());

    xcb_connection_t *c = xcb_connect(display.name().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 200, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    const char wmClass[] = "velto-selftest-editor\0velto-selftest-editor";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass,
                        wmClass);
    // The first client to name the process id's atom.
    const quint32 pid = quint32(::getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, internAtom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_map_window(c, window);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // mapped before it takes the focus
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    const auto found = front.read();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->pid, qint32(pid));
    EXPECT_EQ(found->appId, QStringLiteral("com.apple.TextEdit")) << found->appId.toStdString();
    EXPECT_EQ(found->entry, QStringLiteral("velto-selftest-editor")) << "logs name it as this desktop does";
    EXPECT_EQ(found->window, window);

    // The focus on a child window (a toolkit's native widget) names its
    // top-level, the window the user switches to.
    const xcb_window_t child = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, child, window, 10, 10, 50, 20, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    xcb_map_window(c, child);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, child, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    const auto inChild = front.read();
    ASSERT_TRUE(inChild);
    EXPECT_EQ(inChild->window, window);
    EXPECT_EQ(inChild->pid, qint32(pid));

    xcb_disconnect(c);
    qputenv("DISPLAY", before);
}

TEST(X11Front, TheFrontApplicationIsNamedByItsDesktopEntry)
{
    // xterm's window says "XTerm" as its class; the menus name it by its
    // desktop entry, and so does Velto. Without an entry the class stands.
    Testing::XvfbDisplay display;
    if (!display.ok())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("Xvfb did not start");
    QTemporaryDir data;
    ASSERT_TRUE(QDir().mkpath(data.filePath(QStringLiteral("applications"))));
    QFile entry(data.filePath(QStringLiteral("applications/example-term.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Example Terminal\nExec=exampleterm\n"
                "StartupWMClass=ExampleTerm\n");
    entry.close();
    const QByteArray before = qgetenv("DISPLAY"), dirs = qgetenv("XDG_DATA_DIRS"), home = qgetenv("XDG_DATA_HOME");
    qputenv("DISPLAY", display.name());
    qputenv("XDG_DATA_DIRS", data.path().toUtf8());
    qputenv("XDG_DATA_HOME", data.filePath(QStringLiteral("home")).toUtf8());

    xcb_connection_t *c = xcb_connect(display.name().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const auto windowOf = [&](const QByteArray &wmClass) {
        const xcb_window_t window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(wmClass.size()), wmClass.constData());
        xcb_map_window(c, window);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    };
    X11Front front;
    windowOf(QByteArray("exampleterm\0ExampleTerm\0", 24));
    auto found = front.read();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, QStringLiteral("Example Terminal"));
    windowOf(QByteArray("plainapp\0PlainApp\0", 18));
    found = front.read();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, QStringLiteral("PlainApp"));

    xcb_disconnect(c);
    qputenv("DISPLAY", before);
    qputenv("XDG_DATA_DIRS", dirs);
    qputenv("XDG_DATA_HOME", home);
}
