#pragma once

#include "Features/Dictation/Insert/LineBreakPolicy.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

namespace Velto {
namespace Platform {
class Clock;
namespace Keys {
class KeyPoster;
}
} // namespace Platform

/// The key-level ways of acting on another application, over the one key
/// poster. They decide nothing; the inserter does. Main thread (the poster
/// is).
namespace InsertStrategies {

/// One synthetic keystroke: a piece of text, or a key by keysym with
/// Shift and Alt held around it.
struct KeyStroke {
    enum class Kind { unicode, key };
    Kind kind = Kind::unicode;
    QString text;
    quint32 keysym = 0;
    bool shift = false;
    bool option = false;
    qsizetype end = 0; ///< where its piece of the text ends, in UTF-16 units

    static KeyStroke unicode(const QString &t) { return {Kind::unicode, t, 0, false, false, 0}; }
    static KeyStroke key(quint32 sym, bool shift = false, bool option = false)
    {
        return {Kind::key, {}, sym, shift, option, 0};
    }
    bool operator==(const KeyStroke &o) const
    {
        return kind == o.kind
               && (kind == Kind::unicode ? text == o.text
                                         : keysym == o.keysym && shift == o.shift && option == o.option);
    }
};

/// The keystrokes that type `text` with `rule`, one per character: line
/// breaks by the rule's key, tabs as Tab (a space on a one-line field), a
/// character of up to 20 UTF-16 units whole, a longer one per scalar.
QList<KeyStroke> keyStrokes(const QString &text, const LineBreakRule &rule);

/// Types `text`: a key stroke is held 8 ms and followed by 2 ms, a text
/// stroke sends one key per scalar and is followed by 2 ms. True when every
/// stroke was posted; false without posting for an empty text.
QCoro::Task<bool> typeUnicode(Platform::Keys::KeyPoster &keys, Platform::Clock &clock, QString text,
                              LineBreakRule rule);
/// What typing a text came to at the poster: whether every stroke was
/// posted, and after each stroke posted, how many keys the poster had
/// accepted for the text so far and where the stroke's piece ends.
struct TypedKeys {
    struct Mark {
        quint64 accepted = 0;
        qsizetype end = 0;
    };
    bool posted = false;
    QList<Mark> marks;

    /// How much of the text (UTF-16 units) its first `taken` keys typed:
    /// the strokes all of whose keys are among them.
    qsizetype typedBy(quint64 taken) const;
};
/// typeUnicode, telling which key typed which piece of the text.
QCoro::Task<TypedKeys> typeKeys(Platform::Keys::KeyPoster &keys, Platform::Clock &clock, QString text,
                                LineBreakRule rule);
/// Ctrl+V held 8 ms; Ctrl+Shift+V where the target is a terminal.
QCoro::Task<bool> pasteViaHID(Platform::Keys::KeyPoster &keys, Platform::Clock &clock, bool terminal);
/// Presses `keysym` once, held `holdMs`, without modifiers (Return for the
/// send command); a key-down is always followed by its key-up.
QCoro::Task<bool> pressKey(Platform::Keys::KeyPoster &keys, Platform::Clock &clock, quint32 keysym, int holdMs);
/// Presses `keysym` (Left, Right, BackSpace) `count` times, each held 4 ms;
/// only 1 to 120 presses, else false before anything is posted.
QCoro::Task<bool> presses(Platform::Keys::KeyPoster &keys, Platform::Clock &clock, quint32 keysym, int count);

} // namespace InsertStrategies
} // namespace Velto
