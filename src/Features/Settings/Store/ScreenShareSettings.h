#pragma once

#include <QtCore/QMetaObject>

namespace Velto {

class Settings;
namespace Design {
class ScreenShareVisibility;
}

/// Keeps the screen-share switches on the two hiding settings: the stored
/// values at once, and again on every set, changed or not. Both must
/// outlive it; dropping it stops the following.
class ScreenShareSettings {
public:
    ScreenShareSettings(Settings &settings, Design::ScreenShareVisibility &sharing);
    ~ScreenShareSettings();
    ScreenShareSettings(const ScreenShareSettings &) = delete;
    ScreenShareSettings &operator=(const ScreenShareSettings &) = delete;

private:
    void apply();

    Settings &m_settings;
    Design::ScreenShareVisibility &m_sharing;
    QMetaObject::Connection m_connection;
};

} // namespace Velto
