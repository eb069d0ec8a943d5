#pragma once

#include <QtCore/QtGlobal>

namespace Velto::Platform::Keys {

/// Stored shortcuts name keys by portable codes (0 the A key, 36 Return,
/// 42 backslash, 123 to 126 the arrows...). These turn them into X keysyms
/// and back; 0 and -1 for keys without a portable code.
quint32 keysymOfShortcutCode(int code);
int shortcutCodeOfKeysym(quint32 keysym);

/// The keysym on the first level of X key `keycode` in the application's
/// display's keymap (the unshifted symbol), or 0 when the application
/// draws on no X display.
quint32 x11FirstLevelKeysym(quint32 keycode);

} // namespace Velto::Platform::Keys
