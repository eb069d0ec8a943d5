#pragma once

#include "Features/Dictation/Foundation/DictationPlan.h"
#include "Features/Dictation/Insert/Reconciler.h"

#include <QtCore/QString>

namespace Velto::LandingRules {

/// A result that is the send command and nothing else.
bool isSendAlone(const FormatResult &result);
/// The surface a focused field belongs to.
DictationSurface surface(const FocusTarget &target);
/// The log form of a correction decision (never its words).
QString logTag(const Reconciler::Decision &decision);

} // namespace Velto::LandingRules
