#pragma once

#include "Features/Dictation/Format/StyleMemory.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QString>

namespace Velto {

/// What was learned about the user's writing, as the formatter reads it:
/// the user's own spellings and the style learned for an application.
/// DictationLearned (learned.json) is the real one.
class LearnedWriting {
public:
    virtual ~LearnedWriting() = default;
    /// Devanagari word to the Latin spelling the user wants.
    virtual QHash<QString, QString> spellings() const = 0;
    /// The style learned for `appId`, as it stands at `now`.
    virtual StyleMemory::Preference style(const QString &appId, const QDateTime &now) const = 0;
};

} // namespace Velto
