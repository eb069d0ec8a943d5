#include "Platform/Network/NetworkPath.h"

#include <QtCore/QTimer>
#include <QtNetwork/QNetworkInformation>

namespace Velto::Platform {

void SystemNetworkPath::start()
{
    if (m_started)
        return;
    m_started = true;
    QNetworkInformation *info = nullptr;
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        info = QNetworkInformation::instance();
    if (!info) {
        QTimer::singleShot(0, this, [this] { emit pathChanged(true); });
        return;
    }
    const auto usable = [](QNetworkInformation::Reachability r) {
        return r == QNetworkInformation::Reachability::Online || r == QNetworkInformation::Reachability::Unknown;
    };
    connect(info, &QNetworkInformation::reachabilityChanged, this,
            [this, usable](QNetworkInformation::Reachability r) { emit pathChanged(usable(r)); });
    QTimer::singleShot(0, this, [this, info, usable] { emit pathChanged(usable(info->reachability())); });
}

} // namespace Velto::Platform
