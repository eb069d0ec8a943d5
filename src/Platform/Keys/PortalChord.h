#pragma once

#include "Platform/Keys/KeySource.h"

#include <QtCore/QObject>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>

namespace Velto::Platform::Keys {

/// The Alt+Space chord on Wayland, through the desktop portal's global
/// shortcuts: the compositor owns the binding (and may ask the user to
/// confirm it, or let them pick another trigger) and reports presses and
/// releases of it.
class PortalChord final : public QObject, public ChordHotKey {
    Q_OBJECT
public:
    static constexpr const char *shortcutId = "dictate";

    /// A chord on `bus`, or null when no portal with global shortcuts answers there.
    static std::unique_ptr<PortalChord> create(const QDBusConnection &bus, KeySource::ChordCallback callback);
    ~PortalChord() override;

    /// True once the portal confirmed the binding.
    bool bound() const { return m_bound; }

signals:
    void boundChanged();

private slots:
    void onSessionCreated(uint response, const QVariantMap &results);
    void onBound(uint response, const QVariantMap &results);
    void onActivated(const QDBusMessage &signal);
    void onDeactivated(const QDBusMessage &signal);

private:
    PortalChord(const QDBusConnection &bus, KeySource::ChordCallback callback);
    void start();
    QString requestPath(const QString &token) const;
    bool ours(const QDBusMessage &signal) const;

    QDBusConnection m_bus;
    KeySource::ChordCallback m_callback;
    QString m_session;
    bool m_bound = false;
    bool m_pressed = false;
};

/// Global keys on Wayland: no tap (the compositor shows keys only to the
/// focused window), and the chord through the portal.
class WaylandKeySource final : public KeySource {
public:
    explicit WaylandKeySource(QDBusConnection bus = QDBusConnection::sessionBus()) : m_bus(std::move(bus)) {}
    bool globalKeysAllowed() const override { return false; }
    std::unique_ptr<KeyTap> createTap(TapCallback) override { return nullptr; }
    std::unique_ptr<ChordHotKey> registerChord(ChordCallback callback) override;
    bool secureInputEnabled() const override { return false; }

private:
    QDBusConnection m_bus;
};

} // namespace Velto::Platform::Keys
