#pragma once

#include <QtCore/QtGlobal>

namespace Velto::Platform::Keys {

/// Stored shortcuts name keys by portable codes (0 the A key, 36 Return,
/// 42 backslash, 49 Space, 123 to 126 the arrows...). The numbers are
/// another platform's key codes, kept because the settings file holds them
/// (Spotter's shortcuts); the key logic itself uses Key (KeyEvent.h). These
/// turn them into X keysyms and back; 0 and -1 for keys without one.
quint32 keysymOfShortcutCode(int code);
int shortcutCodeOfKeysym(quint32 keysym);

/// The keysym on the first level of X key `keycode` in the application's
/// display's keymap (the unshifted symbol), or 0 when the application
/// draws on no X display.
quint32 x11FirstLevelKeysym(quint32 keycode);

} // namespace Velto::Platform::Keys
