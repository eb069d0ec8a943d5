#pragma once

#include "Models/Dictation/DictationKey.h"

#include <QtCore/QObject>

#include <functional>

namespace Velto {

namespace Platform::Keys {
class KeyboardLayout;
}

namespace DictationKeys {

/// The default dictation key follows the keyboard layout: where right Alt is
/// AltGr (it types characters) the default key moves to right Ctrl, and back
/// to right Alt when the layout changes again. Tells `setDefault` the default
/// for `layout` now and after each change of it, while `context` lives. A
/// key the user chose stays: `setDefault` only moves the default.
void followLayout(Platform::Keys::KeyboardLayout &layout, QObject *context,
                  std::function<void(DictationKey)> setDefault);

} // namespace DictationKeys
} // namespace Velto
