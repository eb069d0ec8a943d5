/*
 * Compares dictation values field by field and turns cases into words. The comparisons written out
 * here serve structs such as DraftResult that hold text, and the defaulted ones in the header
 * build on them: comparing two WidgetState values first checks that both hold the same case, then
 * calls that case's own operator. Nothing here keeps state between calls.
 */
#include "Features/Dictation/Foundation/DictationTypes.h"

#include "Models/Dictation/DictationText.h"

namespace Velto {

namespace {
// The words stand in the order in which the enumerators are declared. Writing and parsing share
// this one table, so both directions use the same spelling.
constexpr RawNames<NotTypedReason, 4> notTypedNames{{"needsPermission", "refused", "moved", "partly"}};

// Two absent times are equal, and an absent one never equals a present one. Present times compare
// as milliseconds since the epoch, so 12:00 UTC equals 14:00 at UTC+2.
bool sameInstant(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || a->toMSecsSinceEpoch() == b->toMSecsSinceEpoch();
}
} // namespace

QString rawValue(NotTypedReason reason)
{
    return notTypedNames.raw(reason);
}

std::optional<NotTypedReason> notTypedReasonFromRaw(const QString &raw)
{
    return notTypedNames.parse(raw);
}

QList<NotTypedReason> allNotTypedReasons()
{
    return {NotTypedReason::needsPermission, NotTypedReason::refused, NotTypedReason::moved, NotTypedReason::partly};
}

bool ListeningInfo::operator==(const ListeningInfo &o) const
{
    return app == o.app && level == o.level && locked == o.locked && clockMs == o.clockMs
           && sameText(language, o.language) && captures == o.captures && sameText(liveText, o.liveText)
           && sameText(mode, o.mode) && sameText(lastCommand, o.lastCommand) && warming == o.warming;
}

bool DoneInfo::operator==(const DoneInfo &o) const
{
    return app == o.app && words == o.words && onDevice == o.onDevice && corrected == o.corrected
           && captures == o.captures && pasted == o.pasted && sameText(text, o.text)
           && sameInstant(undoUntil, o.undoUntil) && sameText(chip, o.chip) && sameText(detail, o.detail);
}

bool WidgetState::Idle::operator==(const Idle &o) const
{
    return sameText(hint, o.hint);
}

bool WidgetState::Drafted::operator==(const Drafted &o) const
{
    return app == o.app && words == o.words && sameText(text, o.text);
}

bool WidgetState::Correcting::operator==(const Correcting &o) const
{
    return app == o.app && sameText(text, o.text);
}

bool WidgetState::Error::operator==(const Error &o) const
{
    return sameText(message, o.message) && sameText(action, o.action) && stays == o.stays;
}

QString WidgetState::caseName() const
{
    // Indexed by the variant's position, so the order must follow the alternatives of Value. A
    // case added in the middle there needs its name at the same place here, or the later names
    // shift by one.
    static constexpr std::array<const char *, 13> names{"idle",     "armed",      "listening", "finishing",
                                                        "drafted",  "correcting", "done",      "notTyped",
                                                        "error",    "empty",      "secure",    "capturePermission",
                                                        "cancelled"};
    return QString::fromLatin1(names[value.index()]);
}

bool CloudFailure::Dropped::operator==(const Dropped &o) const
{
    return sameText(reason, o.reason);
}

QString CloudFailure::text() const
{
    static constexpr std::array<const char *, 5> names{"dropped", "onDeviceOnly", "offline", "timeout", "noToken"};
    const QString name = QString::fromLatin1(names[value.index()]);
    // Dropped is the one case that carries data. Its reason is inserted as it stands, so quotes
    // inside it are not escaped.
    if (const auto *dropped = as<Dropped>())
        return name + QStringLiteral("(\"") + dropped->reason + QStringLiteral("\")");
    return name;
}

bool CloudResult::Final::operator==(const Final &o) const
{
    return sameText(text, o.text) && words == o.words;
}

bool DraftResult::operator==(const DraftResult &o) const
{
    return sameText(text, o.text) && words == o.words;
}

bool CaptureRecord::operator==(const CaptureRecord &o) const
{
    // QRectF's own equality is approximate, hence the four separate comparisons.
    return index == o.index && elapsedMs == o.elapsedMs && file == o.file && partialChars == o.partialChars
           && rect.x() == o.rect.x() && rect.y() == o.rect.y() && rect.width() == o.rect.width()
           && rect.height() == o.rect.height();
}

} // namespace Velto
