/*
 * Talks to the X server over the connection Qt already holds, so these requests and Qt's own
 * travel in one ordered stream. Functions that need the server fetch that connection first, and do
 * nothing or give a fixed answer when it is null. Changes are buffered and end in a flush, while
 * questions block until a reply arrives, which must be freed here.
 */
#include "Platform/Windows/X11Windows.h"

#include <QtCore/QByteArray>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/shape.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace Velto::Platform::X11Windows {

xcb_connection_t *appConnection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

namespace {

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    // The 0 asks the server to create the name if it is new, so XCB_ATOM_NONE comes back only when
    // the request fails. Each call costs a round trip.
    auto cookie = xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t a = reply->atom;
    std::free(reply);
    return a;
}

// WM_HINTS (ICCCM 4.1.2.4): nine 32-bit fields, the first holding flags.
constexpr uint32_t inputHintFlag = 1;

void clearInputHint(xcb_connection_t *c, xcb_window_t id)
{
    // Starts as all zeros, so a window without the property, or with a shorter one, still gets
    // nine defined fields written back.
    std::array<uint32_t, 9> hints{};
    auto cookie = xcb_get_property(c, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9);
    if (xcb_get_property_reply_t *reply = xcb_get_property_reply(c, cookie, nullptr)) {
        // Keep what the toolkit put there (initial state, window group).
        if (reply->format == 32) {
            // The length is in bytes: 36 bytes make 9 fields. The cap keeps the copy inside the
            // array.
            const int n = std::min<int>(xcb_get_property_value_length(reply) / 4, 9);
            std::memcpy(hints.data(), xcb_get_property_value(reply), size_t(n) * 4);
        }
        std::free(reply);
    }
    // The flag marks the second field as meaningful; the 0 stored there then says the window takes
    // no keyboard focus.
    hints[0] |= inputHintFlag;
    hints[1] = 0;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints.data());
}

} // namespace

void markFloating(QWindow &window, Focus focus)
{
    xcb_connection_t *c = appConnection();
    if (!c)
        return;
    // The properties need a native window to sit on, and creating it does not map it, so they are
    // in place before the manager looks.
    window.create();
    const auto id = xcb_window_t(window.winId());
    // The window manager specification (EWMH) reserves this value for a window shown on every
    // desktop.
    const uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &allDesktops);
    const xcb_atom_t states[] = {atom(c, "_NET_WM_STATE_STICKY"), atom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                                 atom(c, "_NET_WM_STATE_SKIP_PAGER"), atom(c, "_NET_WM_STATE_ABOVE")};
    // Replaces the whole list, so a state set earlier and not named here is dropped.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 4, states);
    if (focus == Focus::never)
        clearInputHint(c, id);
    xcb_flush(c);
}

void setClickThrough(QWindow &window, bool through)
{
    xcb_connection_t *c = appConnection();
    if (!c)
        return;
    const auto id = xcb_window_t(window.winId());
    // Runs once, on the first call that has a connection, and the answer holds for the rest of the
    // process.
    static bool ready = [c] {
        // XFixes must be told the version the client speaks before any request.
        auto *reply = xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr);
        const bool ok = reply != nullptr;
        std::free(reply);
        return ok;
    }();
    if (!ready)
        return;
    if (through) {
        const xcb_xfixes_region_t region = xcb_generate_id(c);
        // Zero rectangles make an empty region, so no point of the window takes input. The server
        // copies the shape, which is why the region can be destroyed straight after.
        xcb_xfixes_create_region(c, region, 0, nullptr);
        xcb_xfixes_set_window_shape_region(c, id, XCB_SHAPE_SK_INPUT, 0, 0, region);
        xcb_xfixes_destroy_region(c, region);
    } else {
        // No region: the input shape is the whole window again.
        xcb_xfixes_set_window_shape_region(c, id, XCB_SHAPE_SK_INPUT, 0, 0, XCB_NONE);
    }
    xcb_flush(c);
}

void withdrawAgain(QWindow &window)
{
    xcb_connection_t *c = appConnection();
    // Without a handle there is nothing to withdraw, and winId() would create a native window just
    // to ask.
    if (!c || !window.handle())
        return;
    const auto id = xcb_window_t(window.winId());
    xcb_unmap_window(c, id);
    // ICCCM 4.1.4: a synthetic UnmapNotify to the root tells the manager
    // the window is withdrawn, whatever it did with the unmap.
    xcb_unmap_notify_event_t event{};
    event.response_type = XCB_UNMAP_NOTIFY;
    event.event = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    event.window = id;
    event.from_configure = 0;
    // xcb_send_event reads a full 32 bytes, but the unmap event's struct is shorter, so it is
    // copied into a zeroed buffer of that size.
    char padded[32] = {};
    std::memcpy(padded, &event, std::min(sizeof(event), sizeof(padded)));
    xcb_send_event(c, 0, event.event, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   padded);
    xcb_flush(c);
}

bool heldByManager(QWindow &window)
{
    xcb_connection_t *c = appConnection();
    if (!c || !window.handle())
        return false;
    const auto id = xcb_window_t(window.winId());
    // ICCCM 4.1.3.1: the manager sets WM_STATE while it manages the window
    // and makes it Withdrawn (0) or removes it once it let go.
    const xcb_atom_t wmState = atom(c, "WM_STATE");
    bool held = false;
    // Format and length are checked before the value is read, since a window without the property
    // gives a reply with no data.
    if (auto *reply = xcb_get_property_reply(c, xcb_get_property(c, 0, id, wmState, wmState, 0, 1), nullptr)) {
        held = reply->format == 32 && xcb_get_property_value_length(reply) >= 4
               && *static_cast<const uint32_t *>(xcb_get_property_value(reply)) != 0;
        std::free(reply);
    }
    if (held)
        return true;
    // Still in a reparenting manager's frame, it is the manager's too.
    auto *tree = xcb_query_tree_reply(c, xcb_query_tree(c, id), nullptr);
    if (!tree)
        return false;
    // A manager that doesn't reparent leaves the root as parent, so for its windows WM_STATE alone
    // decides.
    held = tree->parent != tree->root;
    std::free(tree);
    return held;
}

bool isMapNotify(const QByteArray &eventType, void *message)
{
    if (eventType != QByteArrayLiteral("xcb_generic_event_t") || !message)
        return false;
    // The top bit marks events sent by another client; masking it off lets those match too.
    return (static_cast<xcb_generic_event_t *>(message)->response_type & 0x7f) == XCB_MAP_NOTIFY;
}

bool hasAlpha(QWindow &window)
{
    xcb_connection_t *c = appConnection();
    if (!c || !window.handle())
        return true;
    auto *reply = xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_window_t(window.winId())), nullptr);
    // When the server gives no answer, alpha is assumed; free() accepts the null reply.
    const bool alpha = !reply || reply->depth == 32;
    std::free(reply);
    return alpha;
}

} // namespace Velto::Platform::X11Windows

namespace Velto::Platform::X11Windows {

bool capsLock()
{
    xcb_connection_t *c = appConnection();
    if (!c)
        return false;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return false;
    auto *reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr);
    // The pointer reply also carries the modifier state, so no key event is needed to learn the
    // lock.
    const bool on = reply && (reply->mask & XCB_MOD_MASK_LOCK);
    std::free(reply);
    return on;
}

} // namespace Velto::Platform::X11Windows
