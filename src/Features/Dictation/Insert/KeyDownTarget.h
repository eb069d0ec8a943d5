#pragma once

#include "Features/Dictation/Foundation/DictationPlan.h"

#include <QtCore/QString>

namespace Velto {

/// Words go only to the window that had the focus when the dictation key
/// went down. The inserter asks this before it types (whatever way it then
/// takes, keys through a portal too) and before each picture, with the focus
/// probe's read of what is in front now. Pure; any thread.
namespace KeyDownTarget {

enum class Verdict {
    /// The key-down window (or, where no window is named, application) is
    /// the one in front: type.
    same,
    /// Another window or application is in front, or none: the key-down one
    /// closed or went behind. Type nothing; keep the words.
    elsewhere,
    /// Key-down named no application (nothing could be read then), so
    /// there is nothing to hold the words to: type where the focus is.
    unknown,
};

/// Compares what was read at key-down with what is in front now: by
/// top-level window where both name one, then by process where both have
/// one, else by application id.
Verdict compare(const FocusTarget &keyDown, const FocusTarget &now);

} // namespace KeyDownTarget
} // namespace Velto
