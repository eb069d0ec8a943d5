/*
 * Keeps the default dictation key in step with the keyboard layout, running the same callback once
 * at the start and again on each change.
 */
#include "Features/Dictation/Keys/DefaultKey.h"

#include "Platform/Keys/KeyboardLayout.h"

namespace Velto::DictationKeys {

void followLayout(Platform::Keys::KeyboardLayout &layout, QObject *context,
                  std::function<void(DictationKey)> setDefault)
{
    auto follow = [&layout, setDefault = std::move(setDefault)] {
        setDefault(platformDefault(layout.rightAltTypes()));
    };
    // The connection ends when context is destroyed.
    QObject::connect(&layout, &Platform::Keys::KeyboardLayout::changed, context, follow);
    follow();
}

} // namespace Velto::DictationKeys
