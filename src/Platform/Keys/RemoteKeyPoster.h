#pragma once

#include "Platform/Keys/KeyPoster.h"

namespace Velto::Platform::Keys {

class RemoteKeyboard;

/// Posts keys through a keyboard the desktop lends (Wayland): keysyms only,
/// since the desktop, not this program, knows the keyboard's key codes.
/// Unicode scalars go as their keysyms, which the desktop types through its
/// own layout. There is no pointer to move and no user's key to fake.
class RemoteKeyPoster final : public KeyPoster {
public:
    explicit RemoteKeyPoster(RemoteKeyboard &keyboard) : m_keyboard(keyboard) {}

    bool canPost() override;
    bool post(PostKey key, bool press) override;
    bool typeScalar(char32_t scalar) override;
    void releaseSpares() override {}
    QString cantPost() override;
    KeyTally tally() override;

private:
    RemoteKeyboard &m_keyboard;
};

} // namespace Velto::Platform::Keys
