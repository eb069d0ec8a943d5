#pragma once

#include <QtCore/QFlags>
#include <QtCore/QString>
#include <QtCore/QtGlobal>

namespace Velto::Platform::Keys {

/// What a global or local key event is.
enum class EventType {
    KeyDown,
    KeyUp,
    ModifierChanged, ///< Shift, Ctrl, Alt or Super went down or up
    PointerPressed,  ///< the primary pointer button went down
    /// The tap stopped delivering (the display connection was lost); it
    /// reaches the callback even while the tap is disabled.
    TapLost,
};

/// The keys the dictation key logic tells apart. Every other key is
/// `other` and is known by its backend's own code (RawKeyEvent::nativeCode).
/// AltGr counts as right Alt, Meta as Super.
enum class Key {
    other,
    space,
    escape,
    leftShift,
    rightShift,
    leftControl,
    rightControl,
    leftAlt,
    rightAlt,
    leftSuper,
    rightSuper,
};

/// The modifiers held: the bit of each kind (either side) plus one bit per
/// side, so a key can tell itself from its twin on the other side.
enum class Modifier : quint32 {
    shift = 1u << 0,
    control = 1u << 1,
    alt = 1u << 2,
    super = 1u << 3,
    leftShift = 1u << 4,
    rightShift = 1u << 5,
    leftControl = 1u << 6,
    rightControl = 1u << 7,
    leftAlt = 1u << 8,
    rightAlt = 1u << 9,
    leftSuper = 1u << 10,
    rightSuper = 1u << 11,
};
Q_DECLARE_FLAGS(Modifiers, Modifier)
Q_DECLARE_OPERATORS_FOR_FLAGS(Modifiers)

/// The keys an application-local listener tells apart by name; every other
/// key is `other` and is known by its characters.
enum class LocalKey { other, returnKey, keypadEnter, up, down, escape };

/// One key or click event, as the key logic sees it. `modifiers` are those
/// held after the event took effect.
struct RawKeyEvent {
    EventType type = EventType::KeyDown;
    Key key = Key::other;
    Modifiers modifiers;
    /// For a key without a name (`other`), the backend's own code of it
    /// (the X key code); 0 for named keys.
    int nativeCode = 0;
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

/// The key an X keysym stands for (Alt_R and AltGr are right Alt, Super
/// and Meta are Super), `other` for keys the key logic does not tell apart.
Key keyOfKeysym(quint32 keysym);

/// True for Shift, Ctrl, Alt and Super of either side.
bool isModifier(Key key);
/// The kind and side bits a modifier key sets (none for other keys).
Modifiers modifiersOf(Key key);

} // namespace Velto::Platform::Keys
