#pragma once

#include "Models/Dictation/DictationLanguages.h"

#include <optional>

namespace Velto {

class SessionRecord;

/// Chooses the languages and letters a session's words are written in,
/// instead of the settings and the destination's rule.
class LanguageChooser {
public:
    virtual ~LanguageChooser() = default;
    /// None: the settings and the rule choose.
    virtual std::optional<DictationLanguages::Selection> choose(const SessionRecord &session) const = 0;
};

} // namespace Velto
