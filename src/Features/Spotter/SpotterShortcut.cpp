#include "Features/Spotter/SpotterShortcut.h"

namespace Velto {

QString SpotterShortcut::label() const
{
    QString out;
    if (modifiers & control)
        out += QChar(0x2303);
    if (modifiers & option)
        out += QChar(0x2325);
    if (modifiers & shift)
        out += QChar(0x21E7);
    if (modifiers & command)
        out += QChar(0x2318);
    return out + key;
}

SpotterKeyMap::SpotterKeyMap(QObject *parent) : QObject(parent) {}

void SpotterKeyMap::setKeys(const QMap<SpotterAction, SpotterShortcut> &keys)
{
    if (m_keys == keys)
        return;
    m_keys = keys;
    emit keysChanged();
}

} // namespace Velto
