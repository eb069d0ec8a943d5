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

QString KeyCaps::symbolGlyph(const QString &key) const
{
    const QString symbol = DictationKeys::symbol(keyOf(key));
    if (symbol == QLatin1String("globe"))
        return QStringLiteral("\U0001F310");
    if (symbol == QLatin1String("option"))
        return QStringLiteral("\u2325");
    if (symbol == QLatin1String("command"))
        return QStringLiteral("\u2318");
    return QString();
}

QString KeyCaps::legend(const QString &key, bool recording) const
{
    return recording ? QStringLiteral("\u2026") : label(key);
}

QString KeyCaps::glyph(const QString &key, bool recording) const
{
    return recording ? QString() : symbolGlyph(key);
}

} // namespace Velto
