/*
 * Names the dictation keys for users and reads raw key events in terms of them. One table gives
 * each key its code, modifier flag and side. Alt+Space is the exception throughout: it is read
 * from the KeyDown and KeyUp of Space, while the other keys are read from ModifierChanged events.
 * No state is kept here, so a caller follows a hold by passing in one event after another.
 */
#include "Features/Dictation/Keys/DictationKey.h"

#include <QtGui/QKeySequence>

namespace Velto::DictationKeys {

using namespace Platform::Keys;

namespace {

enum class Side { none, left, right };

struct KeyInfo {
    DictationKey key;
    Key code;
    Modifier flag;
    Side side;
};

// Right Alt and right Super test their own device bits, like the left
// keys: with the generic bit, releasing right Alt while left Alt is
// held would read as still down.
const KeyInfo infos[] = {
    {DictationKey::rightAlt, Key::rightAlt, Modifier::rightAlt, Side::right},
    {DictationKey::rightSuper, Key::rightSuper, Modifier::rightSuper, Side::right},
    {DictationKey::leftAlt, Key::leftAlt, Modifier::leftAlt, Side::left},
    {DictationKey::leftSuper, Key::leftSuper, Modifier::leftSuper, Side::left},
    {DictationKey::altSpace, Key::space, Modifier::alt, Side::none},
    {DictationKey::rightControl, Key::rightControl, Modifier::rightControl, Side::right},
};

QString nativeText(QKeyCombination keys)
{
    return QKeySequence(keys).toString(QKeySequence::NativeText);
}

// The enum value is the index, so the rows must stand in the order of DictationKey's enumerators,
// and a new key needs its row at the same place.
const KeyInfo &info(DictationKey key)
{
    return infos[int(key)];
}

} // namespace

QString label(DictationKey key)
{
    const KeyInfo &i = info(key);
    QString name;
    switch (key) {
    case DictationKey::altSpace: return nativeText(QKeyCombination(Qt::AltModifier, Qt::Key_Space));
    case DictationKey::rightAlt:
    case DictationKey::leftAlt: name = nativeText(Qt::Key_Alt); break;
    // Qt calls this key Meta; keyboards and desktops call it Super.
    case DictationKey::rightSuper:
    case DictationKey::leftSuper: name = QStringLiteral("Super"); break;
    // Qt calls the lone key Control; its own shortcut text says Ctrl.
    case DictationKey::rightControl: name = QStringLiteral("Ctrl"); break;
    }
    // Only keys with a side get here, since Alt+Space has already returned: right Ctrl becomes
    // "Right Ctrl".
    return (i.side == Side::right ? QStringLiteral("Right ") : QStringLiteral("Left ")) + name;
}

QString inSentence(DictationKey key)
{
    QString text = label(key);
    // Only the side word is lowered: "Right Alt" becomes "right Alt", while "Alt+Space" stays.
    if (text.startsWith(QLatin1String("Right ")) || text.startsWith(QLatin1String("Left ")))
        text[0] = text[0].toLower();
    return text;
}

// No value means the event says nothing about this key, which is not the same as false, the key
// being up.
std::optional<bool> holdState(DictationKey key, const RawKeyEvent &event)
{
    if (key == DictationKey::altSpace) {
        if (event.key != Key::space)
            return std::nullopt;
        // Modifiers are not checked on release, so letting go of Alt before Space still ends the
        // hold.
        if (event.type == EventType::KeyUp)
            return false;
        if (event.type == EventType::KeyDown && (event.modifiers & Modifier::alt))
            return true;
        return std::nullopt;
    }
    const KeyInfo &i = info(key);
    if (event.type != EventType::ModifierChanged || event.key != i.code)
        return std::nullopt;
    // The same event type reports press and release; the key's own flag tells them apart.
    return event.modifiers.testFlag(i.flag);
}

std::optional<DictationKey> pressed(const RawKeyEvent &event)
{
    if (event.type == EventType::KeyDown && event.key == Key::space && (event.modifiers & Modifier::alt))
        return DictationKey::altSpace;
    if (event.type != EventType::ModifierChanged)
        return std::nullopt;
    // A release has the flag cleared and so matches no row. Alt+Space is passed over because its
    // row holds Space, which was handled above.
    for (const auto &i : infos)
        if (i.key != DictationKey::altSpace && event.key == i.code && (event.modifiers & i.flag))
            return i.key;
    return std::nullopt;
}

bool isTypingModifier(const RawKeyEvent &event)
{
    if (event.type != EventType::ModifierChanged)
        return false;
    switch (event.key) {
    case Key::leftShift:
    case Key::leftControl:
    case Key::rightShift:
    // Right Ctrl counts here although it can also be the dictation key.
    case Key::rightControl: return true;
    default: return false;
    }
}

} // namespace Velto::DictationKeys
