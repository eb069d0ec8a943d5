#pragma once

#include "Platform/Tray/TrayHost.h"

#include <QtCore/QAbstractNativeEventFilter>
#include <QtCore/QString>
#include <QtDBus/QDBusConnection>

namespace Velto::Platform {

/// The desktop's answer, from two places:
/// - the session bus: `org.kde.StatusNotifierWatcher`'s
///   `IsStatusNotifierHostRegistered`, read when the watcher appears and
///   again on its host registered and unregistered signals (GNOME without
///   its AppIndicator extension has no watcher at all);
/// - on X11, whether the `_NET_SYSTEM_TRAY_S<screen>` selection has an
///   owner, followed through XFixes selection events.
/// Until the bus has answered only the X11 part counts.
class SystemTrayHost final : public TrayHost, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    /// `busAddress` empty: the session bus.
    explicit SystemTrayHost(const QString &busAddress = {}, QObject *parent = nullptr);
    ~SystemTrayHost() override;
    bool present() const override { return m_notifierHost || m_xembed; }

    static constexpr const char *watcherService = "org.kde.StatusNotifierWatcher";
    static constexpr const char *watcherPath = "/StatusNotifierWatcher";

private slots:
    void readWatcher();

private:
    void watchBus();
    void watchX11();
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    void update(bool notifierHost, bool xembed);

    QDBusConnection m_bus;
    bool m_ownBus = false;
    bool m_notifierHost = false;
    bool m_xembed = false;
    // Answers to an older read are dropped once a newer one was asked.
    quint64 m_reads = 0;
    bool m_watchingX11 = false;
    quint32 m_selection = 0;
    quint8 m_firstEvent = 0;
};

} // namespace Velto::Platform
