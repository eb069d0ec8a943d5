#pragma once

#include <QtCore/QObject>

namespace Velto::Platform {

/// Whether the desktop shows tray icons, followed while the app runs. A tray
/// shows only where something hosts it: a StatusNotifierItem host behind the
/// session bus's watcher, or an XEmbed system tray on X11. Without one, an
/// app that keeps running with its window closed can't be found again, so
/// nothing may promise the tray and closing the window quits. Main thread
/// only.
class TrayHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool present() const = 0;

signals:
    void presentChanged(bool present);
};

} // namespace Velto::Platform
