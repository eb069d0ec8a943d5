/*
 * Works out the fn note's caption and buttons from the dictation key and the system's fn usage. No
 * result is stored: mode() is computed afresh on each call, and the text, the buttons and the
 * press handlers all branch on it. A change of key, of usage object or inside the usage object
 * emits contentChanged, which makes bindings read everything again.
 */
#include "Features/Dictation/Keys/FnNoteModel.h"

#include "Features/Dictation/Keys/KeyPicker.h"

namespace Velto {

using Usage = FnKeyUsage::Usage;

namespace {
// The button that moves dictation to right option, named as the keycap is.
QString useDefaultKey()
{
    return QStringLiteral("Use ") + DictationKeys::label(DictationKey::rightOption);
}
} // namespace

FnNoteModel::FnNoteModel(QObject *parent) : QObject(parent) {}

bool FnNoteModel::shows(const FnKeyUsage &usage, DictationKey key)
{
    if (key != DictationKey::fn)
        return false;
    return usage.heldFrom().has_value() || usage.current() != Usage::nothing;
}

void FnNoteModel::setUsage(FnKeyUsage *usage)
{
    if (m_usage == usage)
        return;
    // Without this, the earlier usage object would go on triggering contentChanged after being
    // replaced.
    if (m_usage)
        disconnect(m_usage, nullptr, this, nullptr);
    m_usage = usage;
    if (usage) {
        connect(usage, &FnKeyUsage::currentChanged, this, &FnNoteModel::contentChanged);
        connect(usage, &FnKeyUsage::heldFromChanged, this, &FnNoteModel::contentChanged);
    }
    emit usageChanged();
    emit contentChanged();
}

void FnNoteModel::setDictationKey(const QString &key)
{
    if (m_key == key)
        return;
    m_key = key;
    emit dictationKeyChanged();
    emit contentChanged();
}

bool FnNoteModel::isFn() const
{
    // Also the null guard for the callers: mode() touches m_usage only after this returned true,
    // and the other getters only after mode() gave something other than "none". An unknown raw
    // value compares unequal to fn.
    return m_usage && DictationKeys::fromRawValue(m_key) == DictationKey::fn;
}

QString FnNoteModel::mode() const
{
    if (!isFn())
        return QStringLiteral("none");
    // FnKeyUsage reports heldFrom only while the current action is nothing. With emoji (2) in
    // force the mode is "conflict"; after hold() stores 2 and writes 0, heldFrom is emoji, current
    // is nothing, and the mode becomes "held".
    if (m_usage->heldFrom())
        return QStringLiteral("held");
    return m_usage->current() != Usage::nothing ? QStringLiteral("conflict") : QStringLiteral("none");
}

QString FnNoteModel::text() const
{
    const QString m = mode();
    if (m == QLatin1String("held")) {
        // The dereference relies on mode() returning "held" only when heldFrom has a value.
        switch (*m_usage->heldFrom()) {
        case Usage::inputSource: return QStringLiteral("The system's input source switch on fn is off while fn dictates.");
        case Usage::emoji: return QStringLiteral("The system's emoji picker on fn is off while fn dictates.");
        case Usage::appleDictation: return QStringLiteral("The system's own dictation on fn is off while fn dictates.");
        case Usage::nothing: return QString();
        }
    }
    if (m == QLatin1String("conflict")) {
        switch (m_usage->current()) {
        case Usage::inputSource: return QStringLiteral("The system uses fn to change the input source.");
        case Usage::emoji: return QStringLiteral("The system uses fn for its emoji picker.");
        case Usage::appleDictation: return QStringLiteral("The system uses fn for its own dictation.");
        case Usage::nothing: break;
        }
    }
    return QString();
}

QString FnNoteModel::firstButton() const
{
    if (mode() != QLatin1String("conflict"))
        return QString();
    // Must stay in step with pressFirst(), as secondButton() must with pressSecond(). A writable
    // system gives "Turn it off" and then the default key; otherwise the default key moves to
    // first place and the keyboard settings come second.
    return m_usage->canWrite() ? QStringLiteral("Turn it off") : useDefaultKey();
}

QString FnNoteModel::firstVariant() const
{
    return firstButton().isEmpty() ? QString() : QStringLiteral("secondary");
}

QString FnNoteModel::secondButton() const
{
    if (mode() != QLatin1String("conflict"))
        return QString();
    return m_usage->canWrite() ? useDefaultKey() : QStringLiteral("Keyboard settings");
}

QString FnNoteModel::secondVariant() const
{
    return secondButton().isEmpty() ? QString() : QStringLiteral("ghost");
}

void FnNoteModel::useRightOption()
{
    if (setKey)
        setKey(DictationKey::rightOption);
}

void FnNoteModel::pressFirst()
{
    // Invokable at any time, so the mode is checked again; it also guarantees that m_usage is set
    // below.
    if (mode() != QLatin1String("conflict"))
        return;
    if (m_usage->canWrite())
        m_usage->hold(true);
    else
        useRightOption();
}

void FnNoteModel::pressSecond()
{
    if (mode() != QLatin1String("conflict"))
        return;
    if (m_usage->canWrite())
        useRightOption();
    else if (openSettings)
        openSettings();
}

} // namespace Velto
