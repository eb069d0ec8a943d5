#pragma once

#include "Models/Dictation/DictationKey.h"
#include "Platform/Keys/KeyEvent.h"

#include <QtCore/QString>

#include <optional>

namespace Velto {

// The key as the desktop shows and reports it; the key choice itself, with
// its stored names, is in Models/Dictation/DictationKey.h.
namespace DictationKeys {

/// The legend on the keycap, in the desktop's key names: "Right Alt",
/// "Right Super", "Left Alt", "Left Super", "Alt+Space", "Right Ctrl".
QString label(DictationKey key);
/// The key inside a sentence: the legend with its side in lower case
/// ("Hold right Alt and ..."); key names keep their case.
QString inSentence(DictationKey key);

/// Whether `event` presses (true) or releases (false) `key`; nullopt when
/// it is about another key. Each side of a modifier is tested by its own
/// device bit, so a key does not stay down while its twin on the other side
/// is held.
std::optional<bool> holdState(DictationKey key, const Platform::Keys::RawKeyEvent &event);
/// Which key `event` presses, if any (never a release).
std::optional<DictationKey> pressed(const Platform::Keys::RawKeyEvent &event);
/// A shift or control change: keys kept free for typing (the picker takes
/// a right Ctrl press as the key before asking this).
bool isTypingModifier(const Platform::Keys::RawKeyEvent &event);

} // namespace DictationKeys
} // namespace Velto
