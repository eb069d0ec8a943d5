/*
 * Both texts go through keyOf(), which replaces an unrecognised raw value with the platform
 * default before DictationKeys looks up the legend; legend() skips the lookup while recording.
 */
#include "Features/Dictation/Keys/KeyCaps.h"

#include "Features/Dictation/Keys/DictationKey.h"

namespace Velto {

namespace {
DictationKey keyOf(const QString &raw)
{
    return DictationKeys::fromRawValue(raw).value_or(DictationKeys::platformDefault());
}
} // namespace

QString KeyCaps::label(const QString &key) const
{
    return DictationKeys::label(keyOf(key));
}

QString KeyCaps::legend(const QString &key, bool recording) const
{
    return recording ? QStringLiteral("\u2026") : label(key);
}

} // namespace Velto

#include "moc_KeyCaps.cpp"
