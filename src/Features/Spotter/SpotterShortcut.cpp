#include "Features/Spotter/SpotterShortcut.h"

#include <QtGui/QKeySequence>

namespace Velto {

namespace {

// The Qt key a shortcut's key text stands for, or Key_unknown. The text is
// the key's symbol: a character, a key name Qt knows ("F5"), or the
// Return arrow.
Qt::Key qtKey(const QString &text)
{
    if (text == QStringLiteral("\u21A9"))
        return Qt::Key_Return;
    const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
    if (sequence.count() != 1 || sequence[0].keyboardModifiers() != Qt::NoModifier)
        return Qt::Key_unknown;
    return sequence[0].key();
}

} // namespace

QString SpotterShortcut::label() const
{
    Qt::KeyboardModifiers qtModifiers;
    if (modifiers & control)
        qtModifiers |= Qt::ControlModifier;
    if (modifiers & option)
        qtModifiers |= Qt::AltModifier;
    if (modifiers & shift)
        qtModifiers |= Qt::ShiftModifier;
    // Qt names the command key Meta and writes it first; desktops call it
    // Super, the modifier of system-wide shortcuts.
    const QString super = (modifiers & command) ? QStringLiteral("Super+") : QString();
    const Qt::Key k = qtKey(key);
    if (k == Qt::Key_unknown) {
        const QString held = qtModifiers ? QKeySequence(QKeyCombination(qtModifiers, Qt::Key_A))
                                               .toString(QKeySequence::NativeText)
                                               .chopped(1)
                                         : QString();
        return super + held + key;
    }
    return super + QKeySequence(QKeyCombination(qtModifiers, k)).toString(QKeySequence::NativeText);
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
