#pragma once

#include "Features/Dictation/Focus/FocusReading.h"
#include "Features/Dictation/Insert/TailReplacement.h"

#include <optional>
#include <variant>

namespace Velto {

/// Whether a typed on-device draft may be corrected into the cloud's final
/// text, and which tail of it to replace. Pure; any thread.
namespace Reconciler {

struct Skip {
    QString reason; ///< "no-draft", "empty-final", "identical", "typed", "moved", "expired", "too-long",
                    ///< "truncated", "changed", "unverifiable", "too-many-deletes"
    bool operator==(const Skip &) const = default;
};
using Decision = std::variant<TailReplacement, Skip>;

constexpr int maxAgeMs = 6000;
constexpr int maxDraftChars = 4000;
constexpr int truncatedFrom = 60;
constexpr int blindDeleteLimit = 40;
constexpr int deleteLimit = 120;

/// `draft` as typed, `final` formatted for the same target; `field` read
/// just before (only its text before the caret counts); `touched`: the
/// user acted on the target since; `sameTarget`: the focus is still there.
Decision decide(const QString &draft, const QString &final, qint64 elapsedMs, const std::optional<FieldRead> &field,
                bool touched, bool sameTarget);
/// How many characters differ between two texts, after their common
/// prefix and suffix.
int changedChars(const QString &a, const QString &b);
/// NFC, curly quotes straight, no-break, figure and narrow spaces plain.
QString normalise(const QString &text);

} // namespace Reconciler
} // namespace Velto
