#pragma once

#include "Platform/Keys/HotKeys.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

#include <functional>
#include <memory>
#include <optional>

namespace Velto::Platform::Keys {

/// One session of the desktop portal's global shortcuts
/// (org.freedesktop.portal.GlobalShortcuts): its shortcuts are bound once,
/// with the triggers this application would like, and the compositor owns
/// them from there (it may ask the user to confirm them, or let them pick
/// other triggers). Reports presses and releases of the session's
/// shortcuts by id. Closing the session gives the bindings back.
class PortalShortcuts final : public QObject {
    Q_OBJECT
public:
    struct Shortcut {
        QString id;
        QString description;
        /// In the portal's form ("LOGO+SHIFT+backslash"); empty for none.
        QString preferredTrigger;
    };

    /// A session on `bus` that binds `shortcuts`, or null when no portal
    /// with global shortcuts answers there.
    static std::unique_ptr<PortalShortcuts> create(const QDBusConnection &bus, QList<Shortcut> shortcuts);
    ~PortalShortcuts() override;

    /// True once the portal confirmed the bindings.
    bool bound() const { return m_bound; }

    /// The portal's form of a key of portable code `keyCode` with the
    /// modifier mask `modifiers` (command 0x100 is the logo key): "LOGO+backslash",
    /// "CTRL+ALT+SHIFT+r"; empty for a key without a code here.
    static QString trigger(int keyCode, quint32 modifiers);

signals:
    void boundChanged();
    /// The portal refused the session or the bindings.
    void refused();
    void activated(const QString &id);
    void deactivated(const QString &id);

private slots:
    void onSessionCreated(uint response, const QVariantMap &results);
    void onBound(uint response, const QVariantMap &results);
    void onActivated(const QDBusMessage &signal);
    void onDeactivated(const QDBusMessage &signal);

private:
    PortalShortcuts(const QDBusConnection &bus, QList<Shortcut> shortcuts);
    void start();
    QString requestPath(const QString &token) const;
    /// The shortcut id of a signal of this session, or empty.
    QString ours(const QDBusMessage &signal) const;

    QDBusConnection m_bus;
    QList<Shortcut> m_shortcuts;
    QString m_session;
    bool m_bound = false;
};

/// Global hot keys on Wayland, through a portal session of their own. The
/// session binds every offered action once, on the first grab, with the
/// combinations `preferred` gives as the triggers it would like; grabbing
/// and releasing afterwards only say which actions' presses count, since
/// the compositor, not the application, holds the combinations.
class PortalHotKeys final : public QObject, public HotKeys {
    Q_OBJECT
public:
    struct Offer {
        int id = 0;
        QString name;        ///< the shortcut's id at the portal
        QString description; ///< what the desktop's settings show
    };
    /// Key code and modifier mask an offered id would like, if any.
    using Preferred = std::function<std::optional<std::pair<int, quint32>>(int id)>;

    /// Hot keys over the portal on `bus`, or null when no portal with
    /// global shortcuts answers there.
    static std::unique_ptr<PortalHotKeys> create(const QDBusConnection &bus, QList<Offer> offers, Preferred preferred);

    void setPressed(Pressed pressed) override { m_pressed = std::move(pressed); }
    /// Counts `id`'s presses from now on; false for an id not offered or
    /// a binding the portal refused.
    bool grab(int id, int keyCode, quint32 modifiers) override;
    void release(int id) override { m_held.remove(id); }
    void releaseAll() override { m_held.clear(); }

    /// The portal session, once the first grab started it.
    const PortalShortcuts *session() const { return m_session.get(); }

private:
    PortalHotKeys(const QDBusConnection &bus, QList<Offer> offers, Preferred preferred);
    void onActivated(const QString &name);

    QDBusConnection m_bus;
    QList<Offer> m_offers;
    Preferred m_preferred;
    std::unique_ptr<PortalShortcuts> m_session;
    bool m_refused = false;
    QSet<int> m_held;
    Pressed m_pressed;
};

} // namespace Velto::Platform::Keys
