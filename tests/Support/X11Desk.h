#pragma once

// Another client of a test's X display, reading the screen's pixels as the
// server has them (the user's own eyes); tests add what else they need.

#include <QtCore/QByteArray>
#include <QtGui/QColor>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace Velto::Testing {

class X11Desk {
public:
    explicit X11Desk(const QByteArray &name) : m_dpy(XOpenDisplay(name.constData())) {}
    ~X11Desk()
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }
    X11Desk(const X11Desk &) = delete;
    X11Desk &operator=(const X11Desk &) = delete;

    bool ok() const { return m_dpy; }
    /// The colour of the root window's pixel at (x, y); invalid when unread.
    QColor pixel(int x, int y)
    {
        XImage *image = XGetImage(m_dpy, DefaultRootWindow(m_dpy), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return {};
        const unsigned long v = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return QColor(int((v >> 16) & 0xff), int((v >> 8) & 0xff), int(v & 0xff));
    }

protected:
    Display *m_dpy;
};

} // namespace Velto::Testing
