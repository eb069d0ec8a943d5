#pragma once

#include "Features/Dictation/Foundation/AppInfo.h"

#include <QtCore/QString>

namespace Velto {

/// Words go only to the application that had the focus when the dictation
/// key went down. The inserter asks this before it types (whatever way it
/// then takes, keys through a portal too) and before each picture, with the
/// focus probe's read of the application in front now. Pure; any thread.
namespace KeyDownTarget {

enum class Verdict {
    /// The key-down application is the one in front: type.
    same,
    /// Another application is in front, or none: the key-down one closed
    /// or went behind. Type nothing; keep the words.
    elsewhere,
    /// Key-down named no application (nothing could be read then), so
    /// there is nothing to hold the words to: type where the focus is.
    unknown,
};

/// Compares the application read at key-down with the one in front now:
/// by process where both have one, else by application id.
Verdict compare(const AppInfo &keyDown, const AppInfo &now);

} // namespace KeyDownTarget
} // namespace Velto
