/*
 * Tells whether a compositing manager runs by asking who owns the X selection `_NET_WM_CM_S<n>` of
 * the default screen. The constructor interns that atom, turns on XFixes owner events where the
 * server has them, then reads the current owner. Later changes arrive through the native event
 * filter, which passes them to set(), and that emits activeChanged. Without XFixes the first
 * answer stays for the object's life.
 */
#include "Platform/Windows/Compositing.h"
#include "Platform/Windows/X11Windows.h"

#include <QtCore/QByteArray>
#include <QtGui/QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <cstring>

namespace Velto::Platform {

namespace {

int defaultScreen()
{
    // DISPLAY is ":n" or ":n.s"; the screen number follows the last dot.
    const QByteArray display = qgetenv("DISPLAY");
    const int colon = display.lastIndexOf(':');
    const int dot = display.lastIndexOf('.');
    // ":0.1" gives 1 and ":0" gives 0. In "a.b:0" the last dot comes before the colon, so it
    // belongs to the host and the screen is 0.
    return dot > colon && colon >= 0 ? display.mid(dot + 1).toInt() : 0;
}

xcb_screen_t *screenNumbered(xcb_connection_t *c, int n)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem; ++i, xcb_screen_next(&it)) {
        if (i == n)
            return it.data;
    }
    return nullptr;
}

} // namespace

SystemCompositing::SystemCompositing(QObject *parent) : Compositing(parent)
{
    xcb_connection_t *c = X11Windows::appConnection();
    // Without an X connection m_active keeps its initial true, so windows stay translucent.
    if (!c)
        return;
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    const int screenNumber = defaultScreen();
    xcb_screen_t *screen = screenNumbered(c, screenNumber);
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
    if (atom) {
        m_selection = atom->atom;
        std::free(atom);
    }
    // No such screen or no atom means no owner can be looked up: the answer is false and nothing
    // is watched.
    if (!screen || !m_selection) {
        m_active = false;
        return;
    }
    if (xfixes && xfixes->present) {
        // XFixes answers nothing before it is told the version spoken.
        std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
        m_firstEvent = xfixes->first_event;
        xcb_xfixes_select_selection_input(c, screen->root, m_selection,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        qGuiApp->installNativeEventFilter(this);
        m_watching = true;
    }
    // Asked after the watch is on, so no change falls between the two.
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_selection), nullptr);
    // Set directly, not through set(): nobody can be connected to the signal during construction.
    m_active = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    xcb_flush(c);
}

SystemCompositing::~SystemCompositing()
{
    // qGuiApp is null once the application object is gone.
    if (m_watching && qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

bool SystemCompositing::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != QByteArrayLiteral("xcb_generic_event_t"))
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    if ((event->response_type & 0x7f) != m_firstEvent + XCB_XFIXES_SELECTION_NOTIFY)
        return false;
    const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
    if (notify->selection != m_selection)
        return false;
    // A new owner took it, or the owner's window or client went.
    set(notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notify->owner != XCB_WINDOW_NONE);
    // False leaves the event to Qt and other filters.
    return false;
}

void SystemCompositing::set(bool active)
{
    // Repeated notices with the same answer, such as one owner replacing another, emit nothing.
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged(active);
}

} // namespace Velto::Platform

#include "moc_Compositing.cpp"
