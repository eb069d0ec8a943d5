#include "Platform/Keys/KeyboardLayout.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QSocketNotifier>

#include <xcb/xcb.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>
#include <optional>

Q_LOGGING_CATEGORY(lcKeyboardLayout, "velto.keys.layout")

namespace Velto::Platform::Keys {

// The watch is an XCB connection: a dead display only ends the watch, where
// Xlib would end the process. Xlib's XKB reads the keymap on a connection
// opened for that one read.
struct X11KeyboardLayout::Connection {
    QByteArray display;
    xcb_connection_t *xcb = nullptr;
    std::unique_ptr<QSocketNotifier> notifier;
    ~Connection()
    {
        notifier.reset();
        if (xcb)
            xcb_disconnect(xcb);
    }
};

namespace {

// The key XKB names RALT; the evdev code of the right Alt key when the
// keymap names no keys.
int rightAltKeycode(XkbDescPtr desc)
{
    if (desc->names && desc->names->keys)
        for (int code = desc->min_key_code; code <= desc->max_key_code; ++code)
            if (std::strncmp(desc->names->keys[code].name, "RALT", XkbKeyNameLength) == 0)
                return code;
    return 108;
}

std::optional<bool> rightAltIsLevel3(const QByteArray &display)
{
    int event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion, reason = 0;
    char *name = display.isEmpty() ? nullptr : const_cast<char *>(display.constData());
    ::Display *dpy = XkbOpenDisplay(name, &event, &error, &major, &minor, &reason);
    if (!dpy)
        return std::nullopt;
    bool level3 = false;
    if (XkbDescPtr desc = XkbGetMap(dpy, XkbKeySymsMask, XkbUseCoreKbd)) {
        XkbGetNames(dpy, XkbKeyNamesMask, desc);
        const int code = rightAltKeycode(desc);
        if (code >= desc->min_key_code && code <= desc->max_key_code) {
            // Any group: a second layout the user switches to types with it too.
            for (int group = 0; group < XkbKeyNumGroups(desc, code) && !level3; ++group)
                level3 = XkbKeySymEntry(desc, code, 0, group) == XK_ISO_Level3_Shift;
        }
        XkbFreeKeyboard(desc, 0, True);
    }
    XCloseDisplay(dpy);
    return level3;
}

} // namespace

X11KeyboardLayout::X11KeyboardLayout(const QByteArray &display, QObject *parent)
    : KeyboardLayout(parent), m_connection(std::make_unique<Connection>())
{
    m_connection->display = display;
    xcb_connection_t *c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        qCInfo(lcKeyboardLayout) << "no X display: the right Alt key counts as Alt";
        return;
    }
    m_connection->xcb = c;
    m_connection->notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(m_connection->notifier.get(), &QSocketNotifier::activated, this, [this] { drain(); });
    read();
}

X11KeyboardLayout::~X11KeyboardLayout() = default;

bool X11KeyboardLayout::connected() const
{
    return m_connection->xcb != nullptr;
}

void X11KeyboardLayout::read()
{
    const std::optional<bool> types = rightAltIsLevel3(m_connection->display);
    if (!types || *types == m_rightAltTypes)
        return;
    m_rightAltTypes = *types;
    qCInfo(lcKeyboardLayout) << "right Alt" << (m_rightAltTypes ? "is AltGr" : "is Alt");
    emit changed();
}

void X11KeyboardLayout::drain()
{
    xcb_connection_t *c = m_connection->xcb;
    // One new keymap comes as several notices: it is read once.
    bool fresh = false;
    while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
        fresh = fresh || (event->response_type & 0x7f) == XCB_MAPPING_NOTIFY;
        std::free(event);
    }
    if (xcb_connection_has_error(c)) {
        m_connection->notifier->setEnabled(false);
        qCInfo(lcKeyboardLayout) << "display connection lost: the layout is no longer followed";
        return;
    }
    if (fresh)
        read();
}

} // namespace Velto::Platform::Keys
