#pragma once

#include <QtCore/QList>

class QObject;

namespace Velto::Platform {

/// How other processes may capture a window's pixels.
enum class SharingType { none = 0, readOnly = 1, readWrite = 2 };

/// The windowing system's side of keeping windows out of screen shares.
class WindowSharingLayer {
public:
    virtual ~WindowSharingLayer() = default;
    /// Whether the windowing system can keep a window out of captures at all.
    virtual bool supported() const = 0;
    /// The application's open windows, in the windowing system's order.
    virtual QList<QObject *> windows() const = 0;
    virtual void setSharingType(QObject *window, SharingType type) = 0;
};

/// Linux: neither X11 nor Wayland lets a client keep its window out of other
/// clients' captures, so this layer lists the windows and changes nothing,
/// and says so through `supported()`.
class LinuxWindowSharingLayer final : public WindowSharingLayer {
public:
    bool supported() const override { return false; }
    QList<QObject *> windows() const override;
    void setSharingType(QObject *, SharingType) override {}
};

} // namespace Velto::Platform
