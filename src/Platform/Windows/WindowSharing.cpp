/*
 * Hands out the application's top-level windows as plain QObject pointers, or an empty list while
 * no application object exists.
 */
#include "Platform/Windows/WindowSharing.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

namespace Velto::Platform {

QList<QObject *> LinuxWindowSharingLayer::windows() const
{
    QList<QObject *> out;
    if (!QGuiApplication::instance())
        return out;
    for (QWindow *w : QGuiApplication::topLevelWindows())
        out.append(w);
    return out;
}

} // namespace Velto::Platform
