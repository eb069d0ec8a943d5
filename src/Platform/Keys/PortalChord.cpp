#include "Platform/Keys/PortalChord.h"

#include <QtCore/QLoggingCategory>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusReply>

Q_LOGGING_CATEGORY(lcPortalChord, "velto.keys.portal")

namespace {
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

QDBusArgument &operator<<(QDBusArgument &arg, const PortalShortcut &s)
{
    arg.beginStructure();
    arg << s.id << s.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, PortalShortcut &s)
{
    arg.beginStructure();
    arg >> s.id >> s.properties;
    arg.endStructure();
    return arg;
}
} // namespace

Q_DECLARE_METATYPE(PortalShortcut)

namespace Velto::Platform::Keys {

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
int s_tokens = 0;
} // namespace

std::unique_ptr<PortalChord> PortalChord::create(const QDBusConnection &bus, KeySource::ChordCallback callback)
{
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(portalService))
        return nullptr;
    auto chord = std::unique_ptr<PortalChord>(new PortalChord(bus, std::move(callback)));
    chord->start();
    return chord;
}

PortalChord::PortalChord(const QDBusConnection &bus, KeySource::ChordCallback callback)
    : m_bus(bus), m_callback(std::move(callback))
{
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
}

PortalChord::~PortalChord()
{
    m_bus.disconnect(portalService, portalPath, shortcutsInterface, QStringLiteral("Activated"), this,
                     SLOT(onActivated(QDBusMessage)));
    m_bus.disconnect(portalService, portalPath, shortcutsInterface, QStringLiteral("Deactivated"), this,
                     SLOT(onDeactivated(QDBusMessage)));
    if (!m_session.isEmpty()) {
        // Closing the session gives the binding back to the compositor.
        m_bus.asyncCall(QDBusMessage::createMethodCall(portalService, m_session, QStringLiteral("org.freedesktop.portal.Session"),
                                                       QStringLiteral("Close")));
    }
}

QString PortalChord::requestPath(const QString &token) const
{
    QString sender = m_bus.baseService();
    sender.remove(0, 1).replace(u'.', u'_');
    return portalPath + QStringLiteral("/request/") + sender + u'/' + token;
}

void PortalChord::start()
{
    m_bus.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("Activated"), this,
                  SLOT(onActivated(QDBusMessage)));
    m_bus.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("Deactivated"), this,
                  SLOT(onDeactivated(QDBusMessage)));

    const QString token = QStringLiteral("velto_chord_%1").arg(++s_tokens);
    // Listen for the answer before asking, so a quick one is not missed.
    m_bus.connect(portalService, requestPath(token), requestInterface, QStringLiteral("Response"), this,
                  SLOT(onSessionCreated(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, QStringLiteral("CreateSession"));
    call << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), QStringLiteral("velto_chord_session_%1").arg(s_tokens)}};
    m_bus.asyncCall(call);
}

void PortalChord::onSessionCreated(uint response, const QVariantMap &results)
{
    if (response != 0) {
        qCWarning(lcPortalChord) << "the portal refused a shortcuts session:" << response;
        return;
    }
    m_session = results.value(QStringLiteral("session_handle")).toString();
    const QString token = QStringLiteral("velto_bind_%1").arg(++s_tokens);
    m_bus.connect(portalService, requestPath(token), requestInterface, QStringLiteral("Response"), this,
                  SLOT(onBound(uint, QVariantMap)));
    const QList<PortalShortcut> shortcuts{
        {QString::fromLatin1(shortcutId),
         {{QStringLiteral("description"), QStringLiteral("Dictate")},
          {QStringLiteral("preferred_trigger"), QStringLiteral("ALT+space")}}}};
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, QStringLiteral("BindShortcuts"));
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariant::fromValue(shortcuts) << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token}};
    m_bus.asyncCall(call);
}

void PortalChord::onBound(uint response, const QVariantMap &)
{
    if (response != 0) {
        qCWarning(lcPortalChord) << "the dictation shortcut was not bound:" << response;
        return;
    }
    m_bound = true;
    emit boundChanged();
}

bool PortalChord::ours(const QDBusMessage &signal) const
{
    const QVariantList args = signal.arguments();
    if (m_session.isEmpty() || args.size() < 2)
        return false;
    return qdbus_cast<QDBusObjectPath>(args.at(0)).path() == m_session && args.at(1).toString() == QLatin1String(shortcutId);
}

void PortalChord::onActivated(const QDBusMessage &signal)
{
    if (!ours(signal))
        return;
    m_pressed = true;
    if (m_callback)
        m_callback(true);
}

void PortalChord::onDeactivated(const QDBusMessage &signal)
{
    if (!ours(signal) || !m_pressed)
        return;
    m_pressed = false;
    if (m_callback)
        m_callback(false);
}

std::unique_ptr<ChordHotKey> WaylandKeySource::registerChord(ChordCallback callback)
{
    return PortalChord::create(m_bus, std::move(callback));
}

} // namespace Velto::Platform::Keys
