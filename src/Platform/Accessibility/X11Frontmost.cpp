#include "Platform/Accessibility/AtspiInternal.h"

#include "Platform/Accessibility/X11Clients.h"
#include "Platform/Apps/AppIcons.h"
#include "Platform/Apps/DesktopEntries.h"

#include <QtCore/QHash>

#include <optional>
#include <vector>

namespace Velto::Platform::Accessibility::Internal {

using namespace X11;

struct X11Front::Private {
    xcb_connection_t *c = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t active = XCB_ATOM_NONE, name = XCB_ATOM_NONE;
    IdentityAtoms ids;
    xcb_atom_t stacking = XCB_ATOM_NONE, type = XCB_ATOM_NONE, normal = XCB_ATOM_NONE, dialog = XCB_ATOM_NONE,
               state = XCB_ATOM_NONE, hidden = XCB_ATOM_NONE;
    // Applications are named as the desktop's menus name them; read once,
    // then each window identity's name is kept.
    std::optional<Apps::DesktopEntries> entries;
    QHash<QString, QString> names;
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
        stacking = atom(c, "_NET_CLIENT_LIST_STACKING");
        type = atom(c, "_NET_WM_WINDOW_TYPE");
        normal = atom(c, "_NET_WM_WINDOW_TYPE_NORMAL");
        dialog = atom(c, "_NET_WM_WINDOW_TYPE_DIALOG");
        state = atom(c, "_NET_WM_STATE");
        hidden = atom(c, "_NET_WM_STATE_HIDDEN");
        // Only the root's properties: they change when the user switches
        // windows, seldom otherwise, so unread events stay few.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
        return true;
    }

    // The name of the application's desktop entry (xterm's is "XTerm");
    // "" when none is installed.
    QString entryName(const WindowIdentity &identity)
    {
        const QString key =
            identity.desktopId + u'\n' + identity.instance + u'\n' + identity.wmClass + u'\n' + identity.executable;
        if (const auto it = names.constFind(key); it != names.constEnd())
            return *it;
        if (!entries)
            entries.emplace(Apps::DesktopEntryIcons::defaultDataDirs());
        const auto entry =
            entries->forWindow(identity.desktopId, identity.instance, identity.wmClass, identity.executable);
        const QString found = entry ? entry->name : QString();
        names.insert(key, found);
        return found;
    }

    // The application behind a top-level window: its process, its identity
    // and its name (its desktop entry's, else the class, else the title).
    Frontmost describe(xcb_window_t window, const QByteArray &pidBytes, bool *hasClass = nullptr)
    {
        const WindowIdentity identity = identify(c, window, ids, pidBytes);
        const QString &cls = identity.wmClass;
        Frontmost front;
        front.pid = identity.pid;
        front.appId = identity.key();
        front.entry = identity.entry();
        front.name = entryName(identity);
        if (front.name.isEmpty())
            front.name = !cls.isEmpty() ? cls : QString::fromUtf8(property(c, window, name, ids.utf8));
        if (hasClass)
            *hasClass = !cls.isEmpty();
        return front;
    }
};

X11Front::X11Front() : d(std::make_unique<Private>()) {}

X11Front::~X11Front()
{
    d->close();
}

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

    bool hasClass = false;
    Frontmost front = d->describe(window, pidBytes, &hasClass);
    // The top-level itself, so that two windows of one program stay apart.
    front.window = window;
    // A window's class, application id and process are set before it is
    // shown and stay; only the title may change, and it is read only for a
    // window without a class.
    if (announced && hasClass)
        d->last = front;
    return front;
}

namespace {

QList<xcb_atom_t> atomsOf(xcb_get_property_reply_t *reply)
{
    QList<xcb_atom_t> atoms;
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32)
        return atoms;
    const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
    for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
        atoms << values[i];
    return atoms;
}

} // namespace

QList<DesktopWindow> X11Front::windows()
{
    if (!d->open())
        return {};
    d->drain();
    if (!d->open())
        return {};
    xcb_connection_t *c = d->c;
    const xcb_window_t root = d->root;

    // Bottom to top: the window manager's list of clients, else (no window
    // manager) the root's children, which the server keeps in that order.
    std::vector<xcb_window_t> stack;
    const QByteArray listed = property(c, root, d->stacking, XCB_ATOM_WINDOW);
    if (listed.size() >= 4) {
        const auto *ids = reinterpret_cast<const xcb_window_t *>(listed.constData());
        stack.assign(ids, ids + listed.size() / 4);
    } else {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
        if (!tree)
            return {};
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        stack.assign(children, children + xcb_query_tree_children_length(tree.get()));
    }

    // Every question for every window goes out before the first answer is
    // read, so the list costs about one round trip however long it is.
    struct Asked {
        xcb_window_t window;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
        xcb_get_property_cookie_t type, state, pid;
    };
    std::vector<Asked> asked;
    asked.reserve(stack.size());
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        const xcb_window_t w = *it;
        asked.push_back({w, xcb_get_window_attributes(c, w), xcb_get_geometry(c, w),
                         xcb_translate_coordinates(c, w, root, 0, 0),
                         xcb_get_property(c, 0, w, d->type, XCB_ATOM_ATOM, 0, 32),
                         xcb_get_property(c, 0, w, d->state, XCB_ATOM_ATOM, 0, 64),
                         xcb_get_property(c, 0, w, d->ids.pid, XCB_ATOM_CARDINAL, 0, 1)});
    }
    QList<DesktopWindow> out;
    for (const Asked &a : asked) {
        Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, a.attributes, nullptr));
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, a.geometry, nullptr));
        Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(c, a.origin, nullptr));
        Reply<xcb_get_property_reply_t> type(xcb_get_property_reply(c, a.type, nullptr));
        Reply<xcb_get_property_reply_t> state(xcb_get_property_reply(c, a.state, nullptr));
        Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(c, a.pid, nullptr));
        if (!attributes || !geometry || !origin)
            continue; // gone since it was listed
        DesktopWindow window;
        window.id = a.window;
        window.frame = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        // A window without a type is a normal one, unless it went around the
        // window manager (menus and tooltips of toolkits that name none).
        const QList<xcb_atom_t> types = atomsOf(type.get());
        const bool normalOrDialog = types.isEmpty() ? !attributes->override_redirect
                                                    : (types.first() == d->normal || types.first() == d->dialog);
        window.ordinary = attributes->map_state == XCB_MAP_STATE_VIEWABLE && normalOrDialog
                          && !atomsOf(state.get()).contains(d->hidden);
        QByteArray pidBytes;
        if (pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) >= 4)
            pidBytes = QByteArray(static_cast<const char *>(xcb_get_property_value(pid.get())), 4);
        if (window.ordinary) {
            const Frontmost owner = d->describe(a.window, pidBytes);
            window.pid = owner.pid;
            if (!owner.name.isEmpty())
                window.app = owner.name;
            window.title = QString::fromUtf8(property(c, a.window, d->name, d->ids.utf8));
            if (window.title.isEmpty())
                window.title = QString::fromLatin1(property(c, a.window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
        } else if (pidBytes.size() == 4) {
            window.pid = qint32(*reinterpret_cast<const quint32 *>(pidBytes.constData()));
        }
        out << window;
    }
    return out;
}

} // namespace Velto::Platform::Accessibility::Internal
