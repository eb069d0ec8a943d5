#pragma once

#include "Platform/Keys/KeySource.h"
#include "Platform/Keys/PortalShortcuts.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>

namespace Velto::Platform::Keys {

/// The dictation chord on Wayland, through a portal session (PortalShortcuts):
/// Alt+Space is asked for, the compositor owns the binding (the user may have
/// set another trigger, or none) and reports presses and releases of it:
/// held from the first Activated to Deactivated. It is bound once the desktop
/// delivers the key (PortalShortcuts::delivered), not on the portal's word:
/// until then it waits with the portal's words as its label.
class PortalChord final : public QObject, public ChordHotKey {
    Q_OBJECT
public:
    static constexpr const char *shortcutId = "dictate";

    /// A chord on a session of its own on `bus` (null only when it is not
    /// connected); where no portal binds global shortcuts its binding ends
    /// unavailable.
    static std::unique_ptr<PortalChord> create(const QDBusConnection &bus, KeySource::ChordCallback callback);
    /// The session that binds the dictation chord; null when `bus` is not
    /// connected.
    static std::unique_ptr<PortalShortcuts> session(const QDBusConnection &bus);
    /// A chord on `session`, made by session(), which it leaves open when it
    /// goes: re-arming the key makes a new chord on the same session.
    static std::unique_ptr<PortalChord> on(PortalShortcuts &session, KeySource::ChordCallback callback);
    ~PortalChord() override;

    /// True once the portal named a trigger for the chord.
    bool bound() const;
    ChordBinding binding() const override;
    void setBindingChanged(std::function<void()> changed) override { m_bindingChanged = std::move(changed); }

signals:
    void boundChanged();

private:
    PortalChord(PortalShortcuts &shortcuts, std::unique_ptr<PortalShortcuts> owned, KeySource::ChordCallback callback);

    std::unique_ptr<PortalShortcuts> m_owned;
    QPointer<PortalShortcuts> m_shortcuts;
    KeySource::ChordCallback m_callback;
    std::function<void()> m_bindingChanged;
    bool m_pressed = false;
};

/// Global keys on Wayland: no tap (the compositor shows keys only to the
/// focused window), and the chord through the portal. The chord's portal
/// session is made at the first registerChord and kept for the life of the
/// source: Plasma 5.27 leaves a closed session's key with that session, so
/// a second session for the same shortcut gets no key at all. Only where no
/// portal answered does the next registerChord ask again.
class WaylandKeySource final : public KeySource {
public:
    explicit WaylandKeySource(QDBusConnection bus = QDBusConnection::sessionBus());
    ~WaylandKeySource() override;
    bool globalKeysAllowed() const override { return false; }
    std::unique_ptr<KeyTap> createTap(TapCallback) override { return nullptr; }
    std::unique_ptr<ChordHotKey> registerChord(ChordCallback callback) override;
    /// System-wide hot keys through a portal session of their own; null
    /// without a portal.
    std::unique_ptr<PortalHotKeys> createHotKeys(QList<PortalHotKeys::Offer> offers,
                                                 PortalHotKeys::Preferred preferred);

private:
    QDBusConnection m_bus;
    std::unique_ptr<PortalShortcuts> m_chordSession;
};

} // namespace Velto::Platform::Keys
