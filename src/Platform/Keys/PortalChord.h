#pragma once

#include "Platform/Keys/KeySource.h"
#include "Platform/Keys/PortalShortcuts.h"

#include <QtCore/QObject>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>

namespace Velto::Platform::Keys {

/// The dictation chord on Wayland, through a portal session of its own
/// (PortalShortcuts): Alt+Space is asked for, the compositor owns the
/// binding (the user may have set another trigger, or none) and reports
/// presses and releases of it: held from the first Activated to Deactivated.
class PortalChord final : public QObject, public ChordHotKey {
    Q_OBJECT
public:
    static constexpr const char *shortcutId = "dictate";

    /// A chord on `bus` (null only when it is not connected); where no
    /// portal binds global shortcuts its binding ends unavailable.
    static std::unique_ptr<PortalChord> create(const QDBusConnection &bus, KeySource::ChordCallback callback);
    ~PortalChord() override;

    /// True once the portal named a trigger for the chord.
    bool bound() const;
    ChordBinding binding() const override;
    void setBindingChanged(std::function<void()> changed) override { m_bindingChanged = std::move(changed); }

signals:
    void boundChanged();

private:
    PortalChord(std::unique_ptr<PortalShortcuts> shortcuts, KeySource::ChordCallback callback);

    std::unique_ptr<PortalShortcuts> m_shortcuts;
    KeySource::ChordCallback m_callback;
    std::function<void()> m_bindingChanged;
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

private:
    QDBusConnection m_bus;
};

} // namespace Velto::Platform::Keys
