#pragma once

// Reading back what a window on a test's X display carries, over a plain
// xcb connection of the test's own.

#include <QtCore/QList>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace Velto::Testing {

inline xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    auto *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

/// A property of 32-bit values (atoms, cardinals, WM_HINTS); empty when absent.
inline QList<quint32> property32(xcb_connection_t *c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type)
{
    QList<quint32> out;
    auto *reply = xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 64), nullptr);
    if (reply && reply->format == 32) {
        const auto *v = static_cast<const quint32 *>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
            out << v[i];
    }
    std::free(reply);
    return out;
}

/// The window holding the keyboard focus.
inline xcb_window_t inputFocus(xcb_connection_t *c)
{
    auto *reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t w = reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    return w;
}

} // namespace Velto::Testing
