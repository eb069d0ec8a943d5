#pragma once

#include "Platform/Keys/KeySource.h"
#include "Platform/Keys/PostedKeys.h"

#include <QtCore/QByteArray>

#include <memory>

namespace Velto::Platform::Keys {

class HotKeys;

/// Global keys on an X11 display: XInput2 raw events on the root window,
/// read on the main thread through a private connection. Raw events cannot
/// be dropped, so swallowing grabs the declared keys instead. The keys
/// this program posted (those `posted` holds) are left out when they come
/// back from the XTest devices; every other event is the user's, XTest
/// keys of other tools included.
class X11KeySource final : public KeySource {
public:
    struct Options {
        QByteArray display; ///< empty: $DISPLAY
    };
    /// `posted` is the record of the display's key poster and outlives this.
    explicit X11KeySource(PostedKeys &posted);
    X11KeySource(PostedKeys &posted, Options options);

    bool globalKeysAllowed() const override;
    std::unique_ptr<KeyTap> createTap(TapCallback callback) override;
    std::unique_ptr<ChordHotKey> registerChord(ChordCallback callback) override;
    /// Grabs of general combinations on the root window, read on a private
    /// connection; null without a display.
    std::unique_ptr<HotKeys> createHotKeys();

private:
    PostedKeys &m_posted;
    Options m_options;
};

} // namespace Velto::Platform::Keys
