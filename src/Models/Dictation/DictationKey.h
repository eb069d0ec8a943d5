#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace Velto {

/// The key that starts dictation. The raw value (kept in the settings) is
/// the stored name ("rightOption", ...), kept as the settings file has it.
/// AltGr counts as right Alt. Right Ctrl is the default where the layout
/// makes right Alt AltGr.
enum class DictationKey { rightAlt, rightSuper, leftAlt, leftSuper, altSpace, rightControl };

namespace DictationKeys {

/// Every key, in declaration order.
QList<DictationKey> allCases();
QString rawValue(DictationKey key);
/// The key with this raw value; nullopt for any other string, "fn" too:
/// settings may hold it, but no Linux keyboard delivers that key, so it
/// reads as no choice (the default key).
std::optional<DictationKey> fromRawValue(const QString &raw);
/// The key used when none is stored: right Alt; right Ctrl where right Alt types
/// characters (AltGr), since a dictation key never takes a typed character.
DictationKey platformDefault(bool rightAltTypes = false);

} // namespace DictationKeys
} // namespace Velto
