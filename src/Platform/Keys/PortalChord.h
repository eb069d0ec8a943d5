#pragma once

#include "Platform/Keys/KeySource.h"
#include "Platform/Keys/PortalShortcuts.h"

#include <QtCore/QObject>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>

namespace Velto::Platform::Keys {

/// The Alt+Space chord on Wayland, through a portal session of its own
/// (PortalShortcuts): the compositor owns the binding and reports presses
/// and releases of it.
class PortalChord final : public QObject, public ChordHotKey {
    Q_OBJECT
public:
    static constexpr const char *shortcutId = "dictate";

    /// A chord on `bus`, or null when no portal with global shortcuts answers there.
    static std::unique_ptr<PortalChord> create(const QDBusConnection &bus, KeySource::ChordCallback callback);
    ~PortalChord() override;

    /// True once the portal confirmed the binding.
    bool bound() const;

signals:
    void boundChanged();

private:
    PortalChord(std::unique_ptr<PortalShortcuts> shortcuts, KeySource::ChordCallback callback);

    std::unique_ptr<PortalShortcuts> m_shortcuts;
    KeySource::ChordCallback m_callback;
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
    /// System-wide hot keys through a portal session of their own; null
    /// without a portal.
    std::unique_ptr<PortalHotKeys> createHotKeys(QList<PortalHotKeys::Offer> offers, PortalHotKeys::Preferred preferred);
    bool secureInputEnabled() const override { return false; }

private:
    QDBusConnection m_bus;
};

} // namespace Velto::Platform::Keys
