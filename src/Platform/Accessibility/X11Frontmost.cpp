#include "Platform/Accessibility/AtspiInternal.h"

#include "Platform/Accessibility/X11Clients.h"

#include <optional>

namespace Velto::Platform::Accessibility::Internal {

using namespace X11;

struct X11Front::Private {
    xcb_connection_t *c = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t active = XCB_ATOM_NONE, name = XCB_ATOM_NONE;
    IdentityAtoms ids;
    // The last answer while the window manager's active window stays the
    // same: the server tells of a change to it (PropertyNotify on the root),
    // so asking each second costs no round trip while nobody switches.
    std::optional<Frontmost> last;

    void close()
    {
        if (c)
            xcb_disconnect(c);
        c = nullptr;
        last.reset();
    }

    // Takes the events queued since the last read; a change of the active
    // window forgets the last answer. No round trip: only what has arrived.
    void drain()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
                if (notify->window == root && notify->atom == active)
                    last.reset();
            }
            std::free(event);
        }
        if (xcb_connection_has_error(c))
            close();
    }

    // A connection of our own, kept between reads; made again after an error.
    bool open()
    {
        if (c && !xcb_connection_has_error(c))
            return true;
        close();
        const QByteArray display = qgetenv("DISPLAY");
        if (display.isEmpty())
            return false;
        int screenNumber = 0;
        c = xcb_connect(display.constData(), &screenNumber);
        if (!c || xcb_connection_has_error(c)) {
            close();
            return false;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        if (!it.rem) {
            close();
            return false;
        }
        root = it.data->root;
        active = atom(c, "_NET_ACTIVE_WINDOW");
        ids = IdentityAtoms::intern(c);
        name = atom(c, "_NET_WM_NAME");
        // Only the root's properties: they change when the user switches
        // windows, seldom otherwise, so unread events stay few.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
        return true;
    }
};

X11Front::X11Front() : d(std::make_unique<Private>()) {}

X11Front::~X11Front() { d->close(); }

std::optional<Frontmost> X11Front::read()
{
    if (!d->open())
        return std::nullopt;
    d->drain();
    if (!d->open())
        return std::nullopt;
    if (d->last)
        return d->last;
    xcb_connection_t *c = d->c;
    const xcb_window_t root = d->root;

    xcb_window_t window = XCB_WINDOW_NONE;
    const QByteArray active = property(c, root, d->active, XCB_ATOM_WINDOW);
    if (active.size() >= 4)
        window = *reinterpret_cast<const xcb_window_t *>(active.constData());
    // Without a window manager's active window nothing announces a switch.
    const bool announced = window != XCB_WINDOW_NONE;
    if (window == XCB_WINDOW_NONE) {
        // No window manager: the top-level that holds the input focus.
        Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == root
            || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
            return std::nullopt;
        window = focus->focus;
    }
    // Walk up to the window that names its application.
    QByteArray pidBytes;
    for (int depth = 0; depth < 16 && window != XCB_WINDOW_NONE && window != root; ++depth) {
        pidBytes = property(c, window, d->ids.pid, XCB_ATOM_CARDINAL);
        if (pidBytes.size() >= 4 || !property(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).isEmpty())
            break;
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (!tree)
            return std::nullopt;
        window = tree->parent;
    }
    if (window == XCB_WINDOW_NONE || window == root)
        return std::nullopt;

    const WindowIdentity identity = identify(c, window, d->ids, pidBytes);
    const QString &cls = identity.wmClass;
    Frontmost front;
    front.pid = identity.pid;
    front.bundleId = identity.key();
    front.name = !cls.isEmpty() ? cls : QString::fromUtf8(property(c, window, d->name, d->ids.utf8));
    // A window's class, application id and process are set before it is
    // shown and stay; only the title may change, and it is read only for a
    // window without a class.
    if (announced && !cls.isEmpty())
        d->last = front;
    return front;
}

} // namespace Velto::Platform::Accessibility::Internal
