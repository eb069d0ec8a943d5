#pragma once

#include "Platform/Keys/HotKeys.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

#include <functional>
#include <memory>
#include <optional>

namespace Velto::Platform::Keys {

/// One session of the desktop portal's global shortcuts
/// (org.freedesktop.portal.GlobalShortcuts): its shortcuts are offered once,
/// with the triggers this application would like, and the compositor owns
/// them from there (it may let the user pick other triggers, or bind none).
/// The shortcuts go in CreateSession's options, which Plasma's portal takes
/// them from; only a portal whose answer to that names no shortcuts is
/// asked again through BindShortcuts (Plasma 5.27 would open its Shortcuts
/// settings on that call). A shortcut counts as bound only when the
/// portal's answer names its trigger. Reports presses and releases by id,
/// each press once however often the portal repeats it while the keys are
/// held. Closing the session gives the bindings back.
///
/// A trigger the portal names is not yet one the desktop delivers: Plasma
/// 5.27 names the trigger asked for even where another session's component
/// in kglobalaccel holds the key. A shortcut is delivered once its first
/// press came, or once kglobalaccel says this session holds its key.
///
/// Nothing here waits on the bus: whether a portal binds global shortcuts
/// at all is asked, and every answer comes as a signal. An answer of another
/// shape than the portal's (a session that is no session path, a Response of
/// another signature) counts as a refusal, and only a request's first
/// Response counts.
class PortalShortcuts final : public QObject {
    Q_OBJECT
public:
    struct Shortcut {
        QString id;
        QString description;
        /// In the portal's form ("LOGO+SHIFT+backslash"); empty for none.
        QString preferredTrigger;
    };

    /// A session on `bus` that binds `shortcuts`; null only when `bus` is
    /// not connected. Where no portal binds global shortcuts it ends
    /// refused() and unavailable().
    static std::unique_ptr<PortalShortcuts> create(const QDBusConnection &bus, QList<Shortcut> shortcuts);
    ~PortalShortcuts() override;

    /// True once the portal named a trigger for any of the shortcuts.
    bool bound() const { return !m_triggers.isEmpty(); }
    /// True once the portal answered, whether or not it bound anything.
    bool answered() const { return m_answered; }
    /// True once the bus said no portal binds global shortcuts here (none
    /// runs, or none of its backends does it: GNOME up to 47).
    bool unavailable() const { return m_unavailable; }
    /// The portal's own words for the trigger of shortcut `id` ("Alt+Space"),
    /// empty while it has none.
    QString triggerDescription(const QString &id) const { return m_triggers.value(id); }

    enum class Delivery {
        unknown,   ///< named by the portal, not yet seen to work
        delivered, ///< pressed once, or held for this session by the desktop
        withheld,  ///< the desktop gives the key to no one, or to another
    };
    /// Whether the desktop delivers the trigger the portal named for `id`.
    Delivery delivery(const QString &id) const { return m_delivery.value(id, Delivery::unknown); }
    /// The trigger of `id` once the desktop is seen to deliver it; empty
    /// before that, however the portal named it.
    QString deliveredTrigger(const QString &id) const
    {
        return delivery(id) == Delivery::delivered ? triggerDescription(id) : QString();
    }

    /// The portal's form of a key of portable code `keyCode` with the
    /// modifier mask `modifiers` (command 0x100 is the logo key): "LOGO+backslash",
    /// "CTRL+ALT+SHIFT+r"; empty for a key without a code here.
    static QString trigger(int keyCode, quint32 modifiers);

signals:
    /// The portal answered, or the user changed the triggers.
    void boundChanged();
    /// The portal refused the session or the bindings.
    void refused();
    void activated(const QString &id);
    void deactivated(const QString &id);

private slots:
    void onResponse(const QDBusMessage &signal);
    void onActivated(const QDBusMessage &signal);
    void onDeactivated(const QDBusMessage &signal);
    void onShortcutsChanged(const QDBusMessage &signal);

private:
    enum class Asked { nothing, session, bindings };

    PortalShortcuts(const QDBusConnection &bus, QList<Shortcut> shortcuts);
    void start();
    void createSession();
    /// Sends `call`, whose Response comes on the request of `token`.
    void ask(Asked what, const QString &token, const QDBusMessage &call);
    void stopWaiting();
    void refuse();
    void onSessionCreated(uint response, const QVariantMap &results);
    void onBound(uint response, const QVariantMap &results);
    QString requestPath(const QString &token) const;
    /// Whether a signal names this session first.
    bool fromSession(const QDBusMessage &signal) const;
    /// The shortcut id of a signal of this session, or empty.
    QString ours(const QDBusMessage &signal) const;
    /// Takes the triggers named in a portal answer's "shortcuts"; false
    /// when the answer has no such list.
    bool takeTriggers(const QVariant &shortcuts);
    /// Asks kglobalaccel, where it runs, who holds each named trigger.
    void askWhoHolds();
    void bind();

    QDBusConnection m_bus;
    QList<Shortcut> m_shortcuts;
    QString m_session;
    QString m_request; ///< the request whose Response is awaited
    Asked m_asked = Asked::nothing;
    bool m_answered = false;
    bool m_unavailable = false;
    QMap<QString, QString> m_triggers; ///< id → the portal's words, bound ones only
    QMap<QString, Delivery> m_delivery;
    QSet<QString> m_held;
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

    /// Hot keys over the portal on `bus`; null only when `bus` is not
    /// connected. Where no portal binds global shortcuts, the first grab's
    /// session ends refused: no key is bound and later grabs are refused.
    static std::unique_ptr<PortalHotKeys> create(const QDBusConnection &bus, QList<Offer> offers, Preferred preferred);

    void setPressed(Pressed pressed) override { m_pressed = std::move(pressed); }
    /// Counts `id`'s presses from now on; false for an id not offered or
    /// a binding the portal refused.
    bool grab(int id, int keyCode, quint32 modifiers) override;
    void release(int id) override { m_held.remove(id); }
    void releaseAll() override { m_held.clear(); }
    std::optional<QString> desktopLabel(int id) const override;
    void setLabelsChanged(std::function<void()> changed) override { m_labelsChanged = std::move(changed); }

    /// The portal session, once the first grab started it.
    const PortalShortcuts *session() const { return m_session.get(); }
    /// The portal's words for the trigger of offered `id` once the desktop
    /// delivers it (as the dictation chord's); empty while it does not, or
    /// is not known to, or before the first grab.
    QString triggerDescription(int id) const;

signals:
    /// The portal answered, or the user changed the triggers.
    void triggersChanged();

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
    std::function<void()> m_labelsChanged;
};

} // namespace Velto::Platform::Keys
