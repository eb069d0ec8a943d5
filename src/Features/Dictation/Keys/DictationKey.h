#pragma once

#include "Platform/Keys/KeyEvent.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace Velto {

/// The key that starts dictation. The raw value (kept in the settings) is
/// the case name. Option is Alt (AltGr counts as right option), command is
/// Super; fn is seen only where the keyboard reports it. Right Ctrl is the
/// default where the layout makes right Alt AltGr.
enum class DictationKey { fn, rightOption, rightCommand, leftOption, leftCommand, optionSpace, rightControl };

namespace DictationKeys {

/// Every key, in declaration order.
QList<DictationKey> allCases();
QString rawValue(DictationKey key);
/// The key with this raw value; nullopt for any other string.
std::optional<DictationKey> fromRawValue(const QString &raw);
/// The key used when none is stored: right option, since the fn key is
/// invisible to most Linux keyboards; right Ctrl where right Alt types
/// characters (AltGr), since a dictation key never takes a typed character.
DictationKey platformDefault(bool rightAltTypes = false);

/// The legend on the keycap, in the desktop's key names: "fn", "Right Alt",
/// "Right Super", "Left Alt", "Left Super", "Alt+Space", "Right Ctrl".
QString label(DictationKey key);
/// The name of the keycap's symbol ("globe", "option", "command"), empty for
/// option space.
QString symbol(DictationKey key);

/// Whether `event` presses (true) or releases (false) `key`; nullopt when
/// it is about another key. Each side of a modifier is tested by its own
/// device bit, so a key does not stay down while its twin on the other side
/// is held.
std::optional<bool> holdState(DictationKey key, const Platform::Keys::RawKeyEvent &event);
/// Which key `event` presses, if any (never a release).
std::optional<DictationKey> pressed(const Platform::Keys::RawKeyEvent &event);
/// A shift or control change: keys kept free for typing (the picker takes
/// a right Ctrl press as the key before asking this).
bool isTypingModifier(const Platform::Keys::RawKeyEvent &event);
/// Opens the desktop's keyboard settings; nothing happens when it cannot.
void openKeyboardSettings();

} // namespace DictationKeys
} // namespace Velto
