#pragma once

#include "Platform/Keys/KeySource.h"

#include <QtCore/QByteArray>

namespace Velto::Platform::Keys {

/// Global keys on an X11 display: XInput2 raw events on the root window,
/// read on the main thread through a private connection. Raw events cannot
/// be dropped, so swallowing grabs the declared keys instead. Events from
/// the XTest devices (what this program posts) are marked synthetic.
class X11KeySource final : public KeySource {
public:
    struct Options {
        QByteArray display;         ///< empty: $DISPLAY
        bool wayland = false;       ///< a Wayland session: no tap, no chord
        bool injectedIsSynthetic = true;
    };
    X11KeySource();
    explicit X11KeySource(Options options);

    bool globalKeysAllowed() const override;
    std::unique_ptr<KeyTap> createTap(TapCallback callback) override;
    std::unique_ptr<ChordHotKey> registerChord(ChordCallback callback) override;
    bool secureInputEnabled() const override { return false; }

private:
    Options m_options;
};

} // namespace Velto::Platform::Keys
