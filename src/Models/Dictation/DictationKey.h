#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace Velto {

/// The key that starts dictation. The raw value (kept in the settings) is
/// the stored name ("fn", "rightOption", ...), kept as the settings file has
/// it. AltGr counts as right Alt; the function key is seen only where the
/// keyboard reports it. Right Ctrl is the default where the layout makes
/// right Alt AltGr.
enum class DictationKey { function, rightAlt, rightSuper, leftAlt, leftSuper, altSpace, rightControl };

namespace DictationKeys {

/// Every key, in declaration order.
QList<DictationKey> allCases();
QString rawValue(DictationKey key);
/// The key with this raw value; nullopt for any other string.
std::optional<DictationKey> fromRawValue(const QString &raw);
/// The key used when none is stored: right Alt, since the function key is
/// invisible to most Linux keyboards; right Ctrl where right Alt types
/// characters (AltGr), since a dictation key never takes a typed character.
DictationKey platformDefault(bool rightAltTypes = false);

} // namespace DictationKeys
} // namespace Velto
