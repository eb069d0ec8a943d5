/*
 * Formats an X11 window's id in bare hexadecimal for portals: winId 26214401 becomes x11:1900001.
 */
#include "Platform/PortalWindow.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

namespace Velto::Platform {

QString portalParentWindow(QWindow *window)
{
    if (!window || QGuiApplication::platformName() != u"xcb")
        return {};
    return QStringLiteral("x11:%1").arg(window->winId(), 0, 16);
}

} // namespace Velto::Platform
