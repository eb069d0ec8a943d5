#pragma once

#include "Platform/Keys/DesktopShortcut.h"
#include "Platform/Keys/KeyPoster.h"
#include "Platform/Keys/KeyboardLayout.h"
#include "Platform/Keys/KeySource.h"
#include "Platform/Keys/PostedKeys.h"
#include "Platform/Keys/RemoteKeyboard.h"

#include <QtCore/QString>

#include <memory>
#include <optional>

namespace Velto::Platform {
class Clock;
class Environment;
class UserDefaults;
} // namespace Velto::Platform

namespace Velto::Platform::Keys {

/// The keys of this session: where global keys come from and how keys are
/// posted. Both share `posted`, so the source never takes the program's
/// own keys for the user's; members are destroyed poster first.
struct SystemKeys {
    std::unique_ptr<PostedKeys> posted;
    /// X11 global keys, or on Wayland no tap and the chord through the portal.
    std::unique_ptr<KeySource> source;
    /// On Wayland the desktop's keyboard the poster types through (the
    /// RemoteDesktop portal); none on X11.
    std::unique_ptr<RemoteKeyboard> remoteKeyboard;
    /// XTest on X11; on Wayland keysyms through the remote keyboard.
    std::unique_ptr<KeyPoster> poster;
    /// The keyboard layouts, which decide the default dictation key.
    std::unique_ptr<KeyboardLayout> layout;
    /// On GNOME's Wayland session, the custom keyboard shortcut that runs
    /// Velto with `--dictate`; null elsewhere.
    std::unique_ptr<DesktopShortcut> desktopShortcut;
};
/// `defaults` keeps the remote keyboard's restore token (none: the desktop
/// may ask again each run).
SystemKeys systemKeys(const Environment &environment, const Clock &clock, UserDefaults *defaults = nullptr);

/// Panels of the desktop's settings the app sends the user to.
enum class SettingsPanel { keyboard, microphone, accessibility };
/// Opens `panel` in the desktop's settings (GNOME, KDE or Xfce, whichever
/// is installed); false when none could be started.
bool openDesktopSettings(SettingsPanel panel);

} // namespace Velto::Platform::Keys
