#pragma once

#include "Features/Dictation/Focus/FocusReading.h"
#include "Features/Dictation/Session/SessionRecord.h"

#include <memory>
#include <optional>

namespace Velto {

class Settings;

/// The output rule for the destination a dictation is pressed in: whether
/// its words are polished, how they are written and the letters they use.
class OutputRuleSource {
public:
    virtual ~OutputRuleSource() = default;
    /// The rule's choice for `target`; none: no rule, the settings decide.
    virtual std::optional<OutputPick> pick(const FocusTarget &target) const = 0;
};

/// The rules saved in `settings`: the choice for the target's destination,
/// with the writing and output settings as its defaults. Nothing once
/// `settings` is gone.
std::shared_ptr<const OutputRuleSource> savedOutputRules(Settings *settings);

} // namespace Velto
