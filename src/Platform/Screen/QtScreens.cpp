/*
 * Answers questions about screens, pointer and compositor from Qt and, on X11, from Qt's own xcb
 * connection. Positions are flipped about one line, the bottom edge of the first screen in Qt's
 * list, which is read again for each call, so results from before and after a screen change must
 * not be mixed. Screen ids are indexes into that same list and go stale with it. Overlay windows
 * are set up here as well, before they are shown.
 */
#include "Platform/Screen/QtScreens.h"

#include "Platform/Windows/X11Windows.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace Velto::Platform {

namespace {

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

xcb_connection_t *qtX11Connection()
{
    if (!onX11())
        return nullptr;
    // The connection belongs to Qt: callers send requests on it but must not disconnect it.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The bottom edge of the primary screen in Qt's coordinates: y-up points are
// measured from it.
qreal primaryBottom()
{
    const auto list = QGuiApplication::screens();
    if (list.isEmpty())
        return 0;
    // Qt lists the primary screen first. The sum gives the edge itself, where QRect::bottom()
    // would be one less.
    const QRect g = list.first()->geometry();
    return g.y() + g.height();
}

QRectF yUp(const QRect &g, qreal bottom)
{
    // The y-up origin is the rectangle's lower edge, so the height is subtracted too: with bottom
    // 1080, a rectangle at y 100 and 200 high starts at 780. The same formula turns it back.
    return QRectF(g.x(), bottom - (g.y() + g.height()), g.width(), g.height());
}

ScreenInfo info(QScreen *screen, int id, qreal bottom)
{
    return ScreenInfo{id, yUp(screen->geometry(), bottom), screen->devicePixelRatio(),
                      yUp(screen->availableGeometry(), bottom)};
}

xcb_atom_t atom(xcb_connection_t *c, const QByteArray &name)
{
    // The 0 lets the server create a name it does not know yet, so XCB_ATOM_NONE comes back only
    // when the request fails. The reply is allocated by xcb and freed here.
    auto cookie = xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData());
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t a = reply->atom;
    std::free(reply);
    return a;
}

int defaultScreenNumber()
{
    // DISPLAY is ":<display>[.<screen>]".
    const QByteArray display = qgetenv("DISPLAY");
    const int colon = display.lastIndexOf(':');
    // Searching from the last colon skips dots in a host name. ":1.2" gives screen 2; ":1", or an
    // unset variable, gives 0.
    const int dot = display.indexOf('.', colon < 0 ? 0 : colon);
    return dot < 0 ? 0 : display.mid(dot + 1).toInt();
}

} // namespace

void *QtScreenSource::x11Connection()
{
    return qtX11Connection();
}

int QtScreenSource::x11ScreenNumber()
{
    return defaultScreenNumber();
}

QList<ScreenInfo> QtScreenSource::screens() const
{
    QList<ScreenInfo> out;
    const auto list = QGuiApplication::screens();
    const qreal bottom = primaryBottom();
    for (int i = 0; i < list.size(); ++i)
        out.append(info(list[i], i, bottom));
    return out;
}

std::optional<ScreenInfo> QtScreenSource::mainScreen() const
{
    const auto list = QGuiApplication::screens();
    if (list.isEmpty())
        return std::nullopt;
    QScreen *chosen = list.first();
    // focusWindow() knows only this application's windows; while another application has the
    // focus, the primary screen is the answer.
    if (QWindow *focus = QGuiApplication::focusWindow(); focus && focus->screen())
        chosen = focus->screen();
    // The id is looked up in the full list so that it matches the one screens() gives the same
    // screen.
    return info(chosen, int(list.indexOf(chosen)), primaryBottom());
}

bool QtScreenSource::pointerTracking() const
{
    return onX11();
}

QPointF QtScreenSource::pointer() const
{
    const QPoint p = QCursor::pos();
    // A point has no height to subtract. With bottom 1080, row 0 becomes 1080 and row 1079 becomes
    // 1, which is why ScreenSource::contains counts the upper edge as inside and the lower one as
    // outside.
    return QPointF(p.x(), primaryBottom() - p.y());
}

bool QtScreenSource::x11CompositingManager()
{
    auto *c = static_cast<xcb_connection_t *>(x11Connection());
    if (!c)
        return false;
    // The selection is named per X screen, such as _NET_WM_CM_S0, not per monitor; one answer
    // therefore serves every screen id in overlaysSupported().
    const xcb_atom_t selection = atom(c, "_NET_WM_CM_S" + QByteArray::number(defaultScreenNumber()));
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    if (!reply)
        return false;
    const bool owned = reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

bool QtScreenSource::overlaysSupported(int) const
{
    // Only X11 can lack a compositor; a Wayland compositor is one.
    return onX11() ? x11CompositingManager() : true;
}

void QtScreenSource::prepareOverlay(QWindow &window, int screenId)
{
    const auto list = QGuiApplication::screens();
    // An id that no longer fits the list falls back to the primary screen, which may itself be
    // null.
    QScreen *screen = screenId >= 0 && screenId < list.size() ? list[screenId] : QGuiApplication::primaryScreen();
    // Not framed by the window manager: a compositor drawing shadows would
    // put one under the whole screen and darken it.
    window.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput
                    | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint | Qt::BypassWindowManagerHint);
    // Translucency needs an alpha channel, and the format counts only if set before the native
    // window is created.
    QSurfaceFormat format = window.format();
    format.setAlphaBufferSize(8);
    window.setFormat(format);
    if (screen) {
        window.setScreen(screen);
        window.setGeometry(screen->geometry());
    }
    // Every desktop, out of task bars and pagers.
    X11Windows::markFloating(window, X11Windows::Focus::never);
}

QRect QtScreenSource::windowRect(const QRectF &points) const
{
    // yUp() undone with the same formula, then rounded to whole window coordinates.
    return QRectF(points.x(), primaryBottom() - (points.y() + points.height()), points.width(), points.height())
        .toRect();
}

} // namespace Velto::Platform
