#pragma once

#include "Features/Dictation/Foundation/DictationPlan.h"

namespace Velto::Surfaces {

/// The surface of a focused place: a commit message (by window title or the
/// command before the caret), a terminal, the web site, the application,
/// the code editor's pane, then the application's class.
DictationSurface surfaceOf(const FocusTarget &target);

} // namespace Velto::Surfaces
