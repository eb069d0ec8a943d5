/*
 * Looks up a key's unshifted symbol through the application's own Xlib display.
 */
#include "Platform/Keys/ShortcutCodes.h"

#include <QtGui/QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <X11/XKBlib.h>

namespace Velto::Platform::Keys {

quint32 x11FirstLevelKeysym(quint32 keycode)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // The range check comes before the narrowing to one byte, where 264 would become 8.
    if (!x11 || !x11->display() || keycode < 8 || keycode > 255)
        return 0;
    return quint32(XkbKeycodeToKeysym(x11->display(), ::KeyCode(keycode), 0, 0));
}

} // namespace Velto::Platform::Keys
