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
    // Alt and Super have no symbol of their own here: the legend names them.
    if (DictationKeys::symbol(keyOf(key)) == QLatin1String("globe"))
        return QStringLiteral("\U0001F310");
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

#include "moc_KeyCaps.cpp"
