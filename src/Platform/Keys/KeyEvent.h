#pragma once

#include <QtCore/QString>
#include <QtCore/QtGlobal>

namespace Velto::Platform::Keys {

/// What a global or local key event is. The numbers are the ones the
/// dictation key logic reasons about; every backend translates into them.
enum class EventType : quint32 {
    LeftMouseDown = 1,
    KeyDown = 10,
    KeyUp = 11,
    FlagsChanged = 12, ///< a modifier key went down or up
    TapDisabledByTimeout = 0xFFFFFFFE,
    TapDisabledByUserInput = 0xFFFFFFFF, ///< also: the display connection was lost
};

/// Key codes, whatever the backend's own codes are. Keys without a code of
/// their own get `otherBase` plus the backend's code, so they never clash.
namespace KeyCode {
constexpr int space = 49;
constexpr int escape = 53;
constexpr int rightSuper = 54;
constexpr int leftSuper = 55;
constexpr int leftShift = 56;
constexpr int leftAlt = 58;
constexpr int leftControl = 59;
constexpr int rightShift = 60;
constexpr int rightAlt = 61;
constexpr int rightControl = 62;
constexpr int function = 63;
constexpr int otherBase = 0x1000;
} // namespace KeyCode

/// Modifier flags: the generic bit of each kind plus one device bit per side.
/// AltGr counts as right Alt.
namespace Flag {
constexpr quint64 leftControl = 0x01;
constexpr quint64 leftShift = 0x02;
constexpr quint64 rightShift = 0x04;
constexpr quint64 leftSuper = 0x08;
constexpr quint64 rightSuper = 0x10;
constexpr quint64 leftAlt = 0x20;
constexpr quint64 rightAlt = 0x40;
constexpr quint64 rightControl = 0x2000;
constexpr quint64 shift = 0x20000;
constexpr quint64 control = 0x40000;
constexpr quint64 alt = 0x80000;
constexpr quint64 super = 0x100000;
constexpr quint64 function = 0x800000;
} // namespace Flag

/// The keys an application-local listener tells apart by name; every other
/// key is `other` and is known by its characters.
enum class LocalKey { other, returnKey, keypadEnter, up, down, escape };

/// One key or click event, as the key logic sees it. `flags` are the
/// modifiers held after the event took effect.
struct RawKeyEvent {
    EventType type = EventType::KeyDown;
    int keyCode = 0;
    quint64 flags = 0;
    /// Posted by this program, for a source that reports its own keys; the
    /// X11 source leaves them out instead (PostedKeys).
    bool synthetic = false;
    bool autoRepeat = false; ///< a key-down of a key that is already down
    /// Local key-downs only: the named key, and the characters the key
    /// types without modifiers (from the key itself, since Ctrl turns the
    /// typed text into control characters), empty for keys that type none.
    LocalKey local = LocalKey::other;
    QString characters;
    /// Local key-downs and key-ups only: the key's portable shortcut code
    /// (ShortcutCodes: 0 the A key, 42 backslash, 123 left...) by its
    /// unshifted symbol, or -1 for a key without one.
    int shortcutCode = -1;

    friend bool operator==(const RawKeyEvent &, const RawKeyEvent &) = default;
};

/// The key code an X keysym stands for (Alt_R and AltGr are right Alt,
/// Super and Meta are Super), or -1 for keys the key logic does not tell
/// apart.
int keyCodeOfKeysym(quint32 keysym);

/// True for the codes of Shift, Ctrl, Alt and Super of either side.
bool isModifierCode(int keyCode);
/// The generic and device bits a modifier key sets (0 for other keys).
quint64 flagsOfModifier(int keyCode);

} // namespace Velto::Platform::Keys
