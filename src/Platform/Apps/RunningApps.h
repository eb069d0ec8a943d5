#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace Velto::Platform::Apps {

/// One application with a window on the desktop now.
struct RunningApp {
    /// The key the dictation tables and the focus reader know it by; none
    /// when nothing names it.
    std::optional<QString> appId;
    /// Its name in the user's language; none when it has none.
    std::optional<QString> name;
    /// An ordinary application the user switches to: a normal, mapped
    /// top-level window and a desktop entry that is shown in menus.
    bool regular = false;
    bool operator==(const RunningApp &) const = default;
};

/// The applications running on the desktop, one per application, in the
/// order the window manager lists their windows.
class RunningApps {
public:
    virtual ~RunningApps() = default;
    /// Empty where the desktop lists no windows (Wayland).
    virtual QList<RunningApp> running() = 0;
};

} // namespace Velto::Platform::Apps
