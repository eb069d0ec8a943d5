#pragma once

#include "Platform/Apps/RunningApps.h"

#include <QtCore/QStringList>

namespace Velto::Platform::Accessibility {

/// The running applications from the X server: the window manager's client
/// list (_NET_CLIENT_LIST), or the root's mapped top-level windows when no
/// window manager publishes one. Each window is named as the focus reader
/// names it and found in the desktop entries under `dataDirs`. This
/// process's windows are left out. Empty without X11 (Wayland). Main thread;
/// one short connection per call.
class X11RunningApps final : public Apps::RunningApps {
public:
    /// By default the user's and the system's XDG data folders.
    explicit X11RunningApps(QStringList dataDirs = {});
    QList<Apps::RunningApp> running() override;

private:
    QStringList m_dataDirs;
};

} // namespace Velto::Platform::Accessibility
