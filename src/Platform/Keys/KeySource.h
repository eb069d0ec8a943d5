#pragma once

#include "Platform/Keys/KeyEvent.h"

#include <QtCore/QString>

#include <functional>
#include <memory>

namespace Velto::Platform::Keys {

/// Keys the tap withholds from other applications. Global observation on
/// Linux cannot drop an event after the fact, so what may be swallowed is
/// declared ahead of time and kept up to date by the tap's owner.
struct Swallow {
    bool escape = false;   ///< Escape, with any modifiers
    bool altSpace = false; ///< Alt+Space
    friend bool operator==(const Swallow &, const Swallow &) = default;
};

/// A system-wide observer of key presses, releases and left clicks. Its
/// callback runs on the main thread and answers true to pass the event on,
/// false to swallow it (honoured for the keys in the swallow set). The
/// callback may destroy nothing it is called from; owners retire a tap
/// they drop inside a callback until the call returns.
class KeyTap {
public:
    virtual ~KeyTap() = default;
    /// False once the tap stopped delivering (for example the display
    /// connection died); a disabled tap announces itself with a
    /// TapLost event first.
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual void setSwallow(Swallow swallow) = 0;
};

/// What became of a registered chord. Where the program grabs the keys
/// itself (X11) a registered chord is bound and labelled by the program;
/// where the desktop binds it (the Wayland portal) it is bound only once
/// the desktop named a trigger, in the desktop's own words. Unavailable:
/// the desktop turned out to offer no way to bind a key at all, as a chord
/// that could not be registered (which the desktop's answer tells only
/// later, not to wait on the bus for it).
struct ChordBinding {
    enum class State { waiting, bound, unbound, unavailable };
    State state = State::bound;
    /// The desktop's words for the trigger ("Alt+Space"); empty where the
    /// program labels the key itself.
    QString label;
    friend bool operator==(const ChordBinding &, const ChordBinding &) = default;
};

/// A registered Alt+Space hot key; unregistered when destroyed.
class ChordHotKey {
public:
    virtual ~ChordHotKey() = default;
    virtual ChordBinding binding() const { return {}; }
    /// Called on the main thread whenever binding() changes.
    virtual void setBindingChanged(std::function<void()> changed) { Q_UNUSED(changed); }
};

/// Where global key events come from.
class KeySource {
public:
    using TapCallback = std::function<bool(const RawKeyEvent &)>;
    using ChordCallback = std::function<void(bool pressed)>;

    virtual ~KeySource() = default;
    /// Whether this session lets the program watch every key (false on
    /// Wayland, where a tap would see almost nothing).
    virtual bool globalKeysAllowed() const = 0;
    /// `changed` is called on the main thread whenever globalKeysAllowed()
    /// changes. X11 and Wayland sessions keep their answer for the life of
    /// the session, so their sources never call it.
    virtual void setAllowedChanged(std::function<void()> changed) { Q_UNUSED(changed); }
    /// A tap, or null when none can be made.
    virtual std::unique_ptr<KeyTap> createTap(TapCallback callback) = 0;
    /// The Alt+Space hot key, or null when it cannot be registered.
    virtual std::unique_ptr<ChordHotKey> registerChord(ChordCallback callback) = 0;
};

/// Key events sent to this application only (key-down and modifier changes).
class LocalKeyMonitor {
public:
    using Handler = std::function<bool(const RawKeyEvent &)>; ///< false swallows
    virtual ~LocalKeyMonitor() = default;
    /// A token above zero for remove(), or 0 when no monitor could be made.
    virtual int install(Handler handler) = 0;
    /// As install(), and key-ups of every key too (a held key's release).
    virtual int installWithKeyUps(Handler handler) { return install(std::move(handler)); }
    virtual void remove(int token) = 0;
};

} // namespace Velto::Platform::Keys
