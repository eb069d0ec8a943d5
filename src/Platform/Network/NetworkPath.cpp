#include "Platform/Network/NetworkPath.h"

#include <QtCore/QTimer>
#include <QtNetwork/QNetworkInformation>

namespace Velto::Platform {

namespace {
// A usable path is any connection at all: a network that only reaches the
// site or the local link still carries an upload to a host there.
bool usable(QNetworkInformation::Reachability reachability)
{
    return reachability != QNetworkInformation::Reachability::Disconnected;
}
} // namespace

void SystemNetworkPath::start()
{
    if (m_started)
        return;
    m_started = true;
    // NetworkManager only: the GLib backend guesses from routes and calls a
    // machine without a default route offline, which holds back uploads to
    // a service on this computer.
    QNetworkInformation *info = nullptr;
    if (QNetworkInformation::loadBackendByName(QStringLiteral("networkmanager")))
        info = QNetworkInformation::instance();
    if (!info) {
        QTimer::singleShot(0, this, [this] { emit pathChanged(true); });
        return;
    }
    connect(info, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability r) { emit pathChanged(usable(r)); });
    QTimer::singleShot(0, this, [this, info] { emit pathChanged(usable(info->reachability())); });
}

} // namespace Velto::Platform

#include "moc_NetworkPath.cpp"
