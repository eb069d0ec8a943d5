#pragma once

#include <QtCore/QList>
#include <QtCore/QPoint>
#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <optional>

namespace Velto::Platform::Keys {

/// A key to post: the first key of the keyboard that types `keysym`, or
/// the X key code `keycode` as it is.
struct PostKey {
    quint32 keysym = 0;
    int keycode = 0;

    static PostKey sym(quint32 keysym) { return {keysym, 0}; }
    static PostKey code(int keycode) { return {0, keycode}; }
    friend bool operator==(const PostKey &, const PostKey &) = default;
};

/// Where the keys a poster accepted stand. A keyboard the desktop lends
/// takes each key later and may refuse one, dropping the keys behind it:
/// every accepted key ends up taken or lost, in the order accepted.
struct KeyTally {
    quint64 accepted = 0;
    quint64 taken = 0;
    quint64 lost = 0;
    /// Keys accepted whose fate is not known yet.
    quint64 waiting() const { return accepted - taken - lost; }
    friend bool operator==(const KeyTally &, const KeyTally &) = default;
};

/// Keysyms of the keys the app posts by name.
namespace Keysym {
constexpr quint32 shiftL = 0xffe1;
constexpr quint32 controlL = 0xffe3;
constexpr quint32 altL = 0xffe9;
constexpr quint32 altR = 0xffea;
constexpr quint32 superL = 0xffeb;
constexpr quint32 superR = 0xffec;
constexpr quint32 controlR = 0xffe4;
constexpr quint32 isoLevel3Shift = 0xfe03; ///< AltGr
constexpr quint32 escape = 0xff1b;
constexpr quint32 returnKey = 0xff0d;
constexpr quint32 space = 0x20;
constexpr quint32 tab = 0xff09;
constexpr quint32 backSpace = 0xff08;
constexpr quint32 left = 0xff51;
constexpr quint32 right = 0xff53;
constexpr quint32 v = 0x76;

/// The keysym that types a Unicode scalar: Latin-1 is its own code, the
/// rest 0x01000000 plus the code point.
constexpr quint32 ofScalar(char32_t scalar)
{
    return (scalar >= 0x20 && scalar <= 0x7e) || (scalar >= 0xa0 && scalar <= 0xff) ? quint32(scalar)
                                                                                    : 0x01000000u + quint32(scalar);
}
} // namespace Keysym

/// Posts key events into the desktop as if typed, for inserting text and
/// pressing keys on the user's behalf. Every key it posts is known to the
/// key source of the same display as the program's own, never the user's.
/// Main thread only.
class KeyPoster {
public:
    virtual ~KeyPoster() = default;

    /// Whether keys can be posted in this session (on X11 with XTest, on
    /// Wayland once the desktop lent its keyboard).
    virtual bool canPost() = 0;
    /// Why no key can be posted, in words a user can act on; empty when
    /// keys can be posted or nothing better than the generic note applies.
    virtual QString cantPost() { return {}; }
    /// Presses (`press`) or releases `key`; false when it could not be
    /// posted (no display, or no key of the keyboard types the keysym).
    virtual bool post(PostKey key, bool press) = 0;
    /// Types one Unicode scalar as one key press and release, with Shift
    /// held around it when its key types it only shifted. A character no
    /// key types goes through a spare key bound to it for the moment; false
    /// when it could not be posted.
    virtual bool typeScalar(char32_t scalar) = 0;
    /// Readies the keys a text of `scalars` needs before its first key:
    /// the characters no key types are bound to spare keys all at once.
    /// Applications that read the keymap late (browsers) lose the keys
    /// typed around a keymap change, so a text must not change it between
    /// its keys. Characters beyond the spares are bound when typed.
    virtual void prepareScalars(const QList<char32_t> &scalars) { Q_UNUSED(scalars); }
    /// Gives the spare keys back to the keyboard, once the target has read
    /// what they typed.
    virtual void releaseSpares() = 0;
    /// The keys accepted so far and what became of them, where posting
    /// ends later than post() (a keyboard the desktop lends); posters that
    /// post at once count nothing: a key they can't post is refused then.
    virtual KeyTally tally() { return {}; }

    // The self-tests act as the user: their keys are not recorded as the
    // program's own, so the key source reports them like the keyboard's,
    // and they move the real pointer. Points are global, top-left origin.
    /// Presses or releases `key` as the user's; false when it could not be posted.
    virtual bool postAsUser(PostKey key, bool press)
    {
        Q_UNUSED(key);
        Q_UNUSED(press);
        return false;
    }
    /// Puts the pointer at `at` at once.
    virtual bool warpPointer(QPoint at)
    {
        Q_UNUSED(at);
        return false;
    }
    /// Moves the pointer to `at` as a plain movement of the mouse.
    virtual bool postMotion(QPoint at)
    {
        Q_UNUSED(at);
        return false;
    }
    /// Where the pointer is; none when it can't be read.
    virtual std::optional<QPoint> pointerPosition() { return std::nullopt; }

    /// Presses and releases `key`.
    bool tap(PostKey key);
    /// Holds `modifiers` down in order, taps `key` and lets the modifiers go
    /// in reverse order: Ctrl+A is chord({sym(controlL)}, sym('a')). False
    /// when a key could not be posted; whatever went down is released.
    bool chord(const QList<PostKey> &modifiers, PostKey key);
};

} // namespace Velto::Platform::Keys
