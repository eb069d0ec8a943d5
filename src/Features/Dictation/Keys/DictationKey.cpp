#include "Features/Dictation/Keys/DictationKey.h"

#include "Platform/Keys/SessionKind.h"

namespace Velto::DictationKeys {

using namespace Platform::Keys;

namespace {

struct KeyInfo {
    DictationKey key;
    const char *raw;
    int code;
    quint64 flag;
    const char16_t *label;
    const char *symbol;
};

// Right option and right command test their own device bits, like the left
// keys: with the generic bit, releasing right option while left option is
// held would read as still down.
const KeyInfo infos[] = {
    {DictationKey::fn, "fn", KeyCode::function, Flag::function, u"fn", "globe"},
    {DictationKey::rightOption, "rightOption", KeyCode::rightOption, Flag::rightOption, u"\u2325", "option"},
    {DictationKey::rightCommand, "rightCommand", KeyCode::rightCommand, Flag::rightCommand, u"\u2318", "command"},
    {DictationKey::leftOption, "leftOption", KeyCode::leftOption, Flag::leftOption, u"left \u2325", "option"},
    {DictationKey::leftCommand, "leftCommand", KeyCode::leftCommand, Flag::leftCommand, u"left \u2318", "command"},
    {DictationKey::optionSpace, "optionSpace", KeyCode::space, Flag::option, u"\u2325 space", ""},
};

const KeyInfo &info(DictationKey key)
{
    return infos[int(key)];
}

} // namespace

QList<DictationKey> allCases()
{
    QList<DictationKey> out;
    for (const auto &i : infos)
        out << i.key;
    return out;
}

QString rawValue(DictationKey key)
{
    return QString::fromLatin1(info(key).raw);
}

std::optional<DictationKey> fromRawValue(const QString &raw)
{
    for (const auto &i : infos)
        if (raw == QLatin1String(i.raw))
            return i.key;
    return std::nullopt;
}

DictationKey platformDefault()
{
    return DictationKey::rightOption;
}

QString label(DictationKey key)
{
    return QString::fromUtf16(info(key).label);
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
