/*
 * Converts dictation keys to and from the names kept in the settings through one table, and picks
 * the default key for a keyboard layout.
 */
#include "Models/Dictation/DictationKey.h"

namespace Velto::DictationKeys {

namespace {

struct Named {
    DictationKey key;
    const char *raw;
};

// The rows must stay in the enum's declaration order, because rawValue uses the key's number as
// the row index: rightControl is 5 and reads the sixth row.
const Named names[] = {
    {DictationKey::rightAlt, "rightOption"}, {DictationKey::rightSuper, "rightCommand"},
    {DictationKey::leftAlt, "leftOption"},   {DictationKey::leftSuper, "leftCommand"},
    {DictationKey::altSpace, "optionSpace"}, {DictationKey::rightControl, "rightControl"},
};

} // namespace

QList<DictationKey> allCases()
{
    QList<DictationKey> out;
    for (const auto &n : names)
        out << n.key;
    return out;
}

QString rawValue(DictationKey key)
{
    return QString::fromLatin1(names[int(key)].raw);
}

std::optional<DictationKey> fromRawValue(const QString &raw)
{
    for (const auto &n : names)
        if (raw == QLatin1String(n.raw))
            return n.key;
    return std::nullopt;
}

DictationKey platformDefault(bool rightAltTypes)
{
    return rightAltTypes ? DictationKey::rightControl : DictationKey::rightAlt;
}

} // namespace Velto::DictationKeys
