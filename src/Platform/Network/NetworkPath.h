#pragma once

#include <QtCore/QObject>

namespace Velto::Platform {

/// Whether this computer has a usable network path. After start() it tells
/// of the path once, then of each change.
class NetworkPath : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    /// Begins watching; the first pathChanged follows from the event loop.
    virtual void start() = 0;

signals:
    void pathChanged(bool satisfied);
};

/// QNetworkInformation's reachability from NetworkManager: anything but
/// disconnected is a usable path. Without NetworkManager the path counts as
/// always usable, so uploads are never held back by a missing service.
class SystemNetworkPath final : public NetworkPath {
    Q_OBJECT
public:
    using NetworkPath::NetworkPath;
    void start() override;

private:
    bool m_started = false;
};

} // namespace Velto::Platform
