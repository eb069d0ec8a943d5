#include "Features/Dictation/Keys/DictationKey.h"

#include "Platform/Keys/SessionKind.h"

#include <QtGui/QKeySequence>

namespace Velto::DictationKeys {

using namespace Platform::Keys;

namespace {

enum class Side { none, left, right };

struct KeyInfo {
    DictationKey key;
    int code;
    quint64 flag;
    Side side;
    const char *symbol;
};

// Right option and right command test their own device bits, like the left
// keys: with the generic bit, releasing right option while left option is
// held would read as still down.
const KeyInfo infos[] = {
    {DictationKey::fn, KeyCode::function, Flag::function, Side::none, "globe"},
    {DictationKey::rightOption, KeyCode::rightOption, Flag::rightOption, Side::right, "option"},
    {DictationKey::rightCommand, KeyCode::rightCommand, Flag::rightCommand, Side::right, "command"},
    {DictationKey::leftOption, KeyCode::leftOption, Flag::leftOption, Side::left, "option"},
    {DictationKey::leftCommand, KeyCode::leftCommand, Flag::leftCommand, Side::left, "command"},
    {DictationKey::optionSpace, KeyCode::space, Flag::option, Side::none, ""},
    {DictationKey::rightControl, KeyCode::rightControl, Flag::rightControl, Side::right, "control"},
};

QString nativeText(QKeyCombination keys)
{
    return QKeySequence(keys).toString(QKeySequence::NativeText);
}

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
    case DictationKey::fn: return QStringLiteral("fn");
    case DictationKey::optionSpace: return nativeText(Qt::AltModifier | Qt::Key_Space);
    case DictationKey::rightOption:
    case DictationKey::leftOption: name = nativeText(Qt::Key_Alt); break;
    // Qt calls this key Meta; keyboards and desktops call it Super.
    case DictationKey::rightCommand:
    case DictationKey::leftCommand: name = QStringLiteral("Super"); break;
    // Qt calls the lone key Control; its own shortcut text says Ctrl.
    case DictationKey::rightControl: name = QStringLiteral("Ctrl"); break;
    }
    return (i.side == Side::right ? QStringLiteral("Right ") : QStringLiteral("Left ")) + name;
}

QString inSentence(DictationKey key)
{
    QString text = label(key);
    if (text.startsWith(QLatin1String("Right ")) || text.startsWith(QLatin1String("Left ")))
        text[0] = text[0].toLower();
    return text;
}

QString symbol(DictationKey key)
{
    return QString::fromLatin1(info(key).symbol);
}

std::optional<bool> holdState(DictationKey key, const RawKeyEvent &event)
{
    if (key == DictationKey::optionSpace) {
        if (event.keyCode != KeyCode::space)
            return std::nullopt;
        if (event.type == EventType::KeyUp)
            return false;
        if (event.type == EventType::KeyDown && (event.flags & Flag::option))
            return true;
        return std::nullopt;
    }
    const KeyInfo &i = info(key);
    if (event.type != EventType::FlagsChanged || event.keyCode != i.code)
        return std::nullopt;
    return (event.flags & i.flag) != 0;
}

std::optional<DictationKey> pressed(const RawKeyEvent &event)
{
    if (event.type == EventType::KeyDown && event.keyCode == KeyCode::space && (event.flags & Flag::option))
        return DictationKey::optionSpace;
    if (event.type != EventType::FlagsChanged)
        return std::nullopt;
    for (const auto &i : infos)
        if (i.key != DictationKey::optionSpace && event.keyCode == i.code && (event.flags & i.flag))
            return i.key;
    return std::nullopt;
}

bool isTypingModifier(const RawKeyEvent &event)
{
    if (event.type != EventType::FlagsChanged)
        return false;
    switch (event.keyCode) {
    case KeyCode::leftShift:
    case KeyCode::leftControl:
    case KeyCode::rightShift:
    case KeyCode::rightControl: return true;
    default: return false;
    }
}

void openKeyboardSettings()
{
    Platform::Keys::openKeyboardSettings();
}

} // namespace Velto::DictationKeys
