/*
 * Binds global shortcuts through the desktop portal, without blocking, and tells whether their
 * keys really arrive. A session goes from a version question to CreateSession, and on to
 * BindShortcuts only if the first answer held no readable list of shortcuts. One request is
 * awaited at a time, by its object path. The triggers the portal names are kept apart from the
 * verdict on their delivery, which comes from kglobalaccel or from a first press. PortalHotKeys
 * puts numbered actions on such a session, opened at the first grab.
 */
#include "Platform/Keys/PortalShortcuts.h"

#include "Platform/DBusAnswer.h"
#include "Platform/Keys/GlobalShortcutsOffer.h"
#include "Platform/Keys/ShortcutCodes.h"

#include <QtCore/QLoggingCategory>

#include <algorithm>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusPendingCallWatcher>

#include <xkbcommon/xkbcommon.h>

Q_LOGGING_CATEGORY(lcPortalShortcuts, "velto.keys.portal")

namespace {
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// The order of the fields is the wire format (sa{sv}): the operator that reads must take them in
// the same order as this one writes them.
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

// Stands outside the namespaces, since the macro specializes a Qt template, and before the first
// QVariant::fromValue that needs the type.
Q_DECLARE_METATYPE(PortalShortcut)

namespace Velto::Platform::Keys {

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
// Shared by all sessions of the process: those on one connection have the same sender in their
// request paths, so only the token keeps the paths apart.
int s_tokens = 0;
// A key's name longer than this is cut: it is shown on one line.
constexpr qsizetype labelLimit = 40;
} // namespace

// Spells a key the way the portal's preferred_trigger wants it, modifiers first. With modifiers
// 0x1800 and a key whose keysym is named space, the result is CTRL+ALT+space. A key without a
// keysym or a name gives an empty string, and wire() then sends no preference for it.
QString PortalShortcuts::trigger(int keyCode, quint32 modifiers)
{
    const quint32 keysym = keysymOfShortcutCode(keyCode);
    char name[64] = {};
    if (!keysym || xkb_keysym_get_name(keysym, name, sizeof name) <= 0)
        return {};
    QStringList parts;
    if (modifiers & 0x1000)
        parts << QStringLiteral("CTRL");
    if (modifiers & 0x800)
        parts << QStringLiteral("ALT");
    if (modifiers & 0x200)
        parts << QStringLiteral("SHIFT");
    if (modifiers & 0x100)
        parts << QStringLiteral("LOGO");
    parts << QString::fromLatin1(name);
    return parts.join(u'+');
}

std::unique_ptr<PortalShortcuts> PortalShortcuts::create(const QDBusConnection &bus, QList<Shortcut> shortcuts)
{
    if (!bus.isConnected())
        return nullptr;
    auto session = std::unique_ptr<PortalShortcuts>(new PortalShortcuts(bus, std::move(shortcuts)));
    // This only sends the first question. Its answer comes through the event loop, so a caller
    // that connects to the signals right after create() misses none.
    session->start();
    return session;
}

PortalShortcuts::PortalShortcuts(const QDBusConnection &bus, QList<Shortcut> shortcuts)
    : m_bus(bus), m_shortcuts(std::move(shortcuts))
{
    // QtDBus can marshal the list only once both the entry and the list type are registered; doing
    // it again for the next session is harmless.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
}

PortalShortcuts::~PortalShortcuts()
{
    // Comes first, so that no Response still on its way is awaited by an object that is going.
    stopWaiting();
    m_bus.disconnect(portalService, portalPath, shortcutsInterface, QStringLiteral("Activated"), this,
                     SLOT(onActivated(QDBusMessage)));
    m_bus.disconnect(portalService, portalPath, shortcutsInterface, QStringLiteral("Deactivated"), this,
                     SLOT(onDeactivated(QDBusMessage)));
    m_bus.disconnect(portalService, portalPath, shortcutsInterface, QStringLiteral("ShortcutsChanged"), this,
                     SLOT(onShortcutsChanged(QDBusMessage)));
    if (!m_session.isEmpty()) {
        // Closing the session gives the bindings back to the compositor.
        m_bus.asyncCall(QDBusMessage::createMethodCall(
            portalService, m_session, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")));
    }
}

QString PortalShortcuts::requestPath(const QString &token) const
{
    // The portal derives the same path from the caller's unique name and the token: the name :1.42
    // with the token velto_bind_2 ends in /request/1_42/velto_bind_2.
    QString sender = m_bus.baseService();
    sender.remove(0, 1).replace(u'.', u'_');
    return portalPath + QStringLiteral("/request/") + sender + u'/' + token;
}

namespace {
QList<PortalShortcut> wire(const QList<PortalShortcuts::Shortcut> &shortcuts)
{
    QList<PortalShortcut> list;
    for (const PortalShortcuts::Shortcut &s : shortcuts) {
        QVariantMap properties{{QStringLiteral("description"), s.description}};
        // Without a wanted trigger the key is left out altogether, so the portal sees no
        // preference instead of an empty one.
        if (!s.preferredTrigger.isEmpty())
            properties.insert(QStringLiteral("preferred_trigger"), s.preferredTrigger);
        list.append({s.id, properties});
    }
    return list;
}
} // namespace

void PortalShortcuts::start()
{
    // The portal may not run yet (the bus starts it at the first call), or
    // hang: the question is asked, not awaited.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(portalVersionCall(shortcutsInterface), 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (!portalVersionIn(watcher->reply())) {
            qCInfo(lcPortalShortcuts) << "no portal binds global shortcuts here:" << watcher->error().message();
            // Set before refuse() emits, because a listener reads unavailable() at once to tell a
            // missing portal from a refusal.
            m_unavailable = true;
            refuse();
            return;
        }
        createSession();
    });
}

void PortalShortcuts::createSession()
{
    // Subscribed before the session exists, so no early signal is lost. Until m_session is set,
    // fromSession() turns every one of them away.
    m_bus.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("Activated"), this,
                  SLOT(onActivated(QDBusMessage)));
    m_bus.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("Deactivated"), this,
                  SLOT(onDeactivated(QDBusMessage)));
    m_bus.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("ShortcutsChanged"), this,
                  SLOT(onShortcutsChanged(QDBusMessage)));

    // The session's token below reuses this number, so the increment has to come first: the first
    // session of the process gets velto_shortcuts_1 and velto_session_1, and a bind after it
    // velto_bind_2.
    const QString token = QStringLiteral("velto_shortcuts_%1").arg(++s_tokens);
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, QStringLiteral("CreateSession"));
    // The list goes as a(sa{sv}) inside the options' variant: anything else
    // the portal drops as the wrong type.
    call << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), QStringLiteral("velto_session_%1").arg(s_tokens)},
                        {QStringLiteral("shortcuts"), QVariant::fromValue(wire(m_shortcuts))}};
    ask(Asked::session, token, call);
}

void PortalShortcuts::ask(Asked what, const QString &token, const QDBusMessage &call)
{
    // Gives up an earlier request and resets m_asked, so it must run before the new values are
    // stored.
    stopWaiting();
    m_asked = what;
    m_request = requestPath(token);
    // Listen for the answer before asking, so a quick one is not missed. Any
    // signature comes here: one of another shape is an answer too (a
    // refusal), not one to wait for forever.
    m_bus.connect(portalService, m_request, requestInterface, QStringLiteral("Response"), this,
                  SLOT(onResponse(QDBusMessage)));
    // The call's own reply matters only when it is an error; the result proper comes as the
    // Response signal.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, what] {
        watcher->deleteLater();
        // By the time an error arrives, the request may have been answered or the next stage
        // begun. m_asked then differs, and the error must not refuse what is now under way.
        if (!watcher->isError() || m_asked != what)
            return;
        qCWarning(lcPortalShortcuts) << "the portal failed the request:" << watcher->error().message();
        stopWaiting();
        refuse();
    });
}

void PortalShortcuts::stopWaiting()
{
    // An empty m_request means nothing is awaited. It and m_asked are set and cleared together.
    if (m_request.isEmpty())
        return;
    m_bus.disconnect(portalService, m_request, requestInterface, QStringLiteral("Response"), this,
                     SLOT(onResponse(QDBusMessage)));
    m_request.clear();
    m_asked = Asked::nothing;
}

void PortalShortcuts::refuse()
{
    // Set before the signal, so that a listener asking answered() no longer finds the session
    // waiting.
    m_answered = true;
    emit refused();
}

void PortalShortcuts::onResponse(const QDBusMessage &signal)
{
    // A request is answered once: a second Response (or one queued for a
    // request given up) changes nothing.
    if (m_request.isEmpty() || signal.path() != m_request)
        return;
    // Copied first because stopWaiting() resets it. The waiting has to end before the handlers
    // run: onSessionCreated() may go on to bind(), whose new request would be cancelled by a later
    // stopWaiting().
    const Asked asked = m_asked;
    stopWaiting();
    auto answer = DBus::portalResponse(signal);
    if (!answer) {
        qCWarning(lcPortalShortcuts) << "the portal answered with" << signal.signature() << "instead of ua{sv}";
        answer = DBus::PortalResponse{};
    }
    if (asked == Asked::session)
        onSessionCreated(answer->response, answer->results);
    else if (asked == Asked::bindings)
        onBound(answer->response, answer->results);
}

// Replaces all known triggers with the portal's list; a shortcut the list leaves out has lost its
// trigger. Returns false, with nothing changed, when the value is not such a list. An empty list
// is still a list and returns true, so after CreateSession it counts as an answer and nothing more
// is bound.
bool PortalShortcuts::takeTriggers(const QVariant &shortcuts)
{
    // Only the list's own type is read: QtDBus would recurse into whatever
    // came instead.
    const auto answered = DBus::read<QList<PortalShortcut>>(shortcuts);
    if (!answered)
        return false;
    QMap<QString, QString> triggers;
    for (const PortalShortcut &a : *answered) {
        const QString words = DBus::shownText(
            DBus::read<QString>(a.properties.value(QStringLiteral("trigger_description"))).value_or(QString()),
            labelLimit);
        const bool ours =
            std::any_of(m_shortcuts.cbegin(), m_shortcuts.cend(), [&](const Shortcut &s) { return s.id == a.id; });
        // Unknown ids and empty words are left out, so being absent from the map is the one sign
        // of having no trigger.
        if (ours && !words.isEmpty())
            triggers.insert(a.id, words);
    }
    // A trigger that changed is to be seen working again.
    for (auto it = m_delivery.begin(); it != m_delivery.end();)
        it = triggers.value(it.key()) == m_triggers.value(it.key()) ? std::next(it) : m_delivery.erase(it);
    // Stored only now, as the loop above compares against the old map. If a trigger went from
    // Alt+Space to Meta+D, its verdict has been erased and askWhoHolds() asks about it afresh; an
    // unchanged one keeps its verdict and is not asked about.
    m_triggers = triggers;
    qCInfo(lcPortalShortcuts) << "the portal named" << m_triggers;
    askWhoHolds();
    return true;
}

void PortalShortcuts::askWhoHolds()
{
    // kglobalaccel keeps the keys behind Plasma's portal, in a component
    // named after the session (the last part of its path); the keys it
    // really gave a shortcut are its active ones, 0 for none.
    const QString component = m_session.section(u'/', -1);
    for (auto it = m_triggers.cbegin(); it != m_triggers.cend(); ++it) {
        // A verdict already reached, perhaps by a press, stands until the trigger's words change.
        if (m_delivery.contains(it.key()))
            continue;
        QDBusMessage ask =
            QDBusMessage::createMethodCall(QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/kglobalaccel"),
                                           QStringLiteral("org.kde.KGlobalAccel"), QStringLiteral("shortcut"));
        // An action id is the component's and the action's names, unique
        // and friendly: only the unique ones are compared.
        ask << QStringList{component, it.key(), component, it.key()};
        // Elsewhere the bus could start a kglobalaccel of its own.
        ask.setAutoStartService(false);
        auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask, 5000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, id = it.key(), words = it.value()] {
            watcher->deleteLater();
            // No kglobalaccel: the first press tells.
            const auto keys = DBus::reply<QList<int>>(watcher->reply());
            // The answer may come late: if the words changed meanwhile it is about the old
            // trigger, and if a press came first that has settled the matter.
            if (!keys || m_triggers.value(id) != words || m_delivery.contains(id))
                return;
            // A list of only zeros, or an empty one, means the shortcut holds no key, and the
            // trigger the portal named is withheld.
            const bool active = std::any_of(keys->cbegin(), keys->cend(), [](int key) { return key != 0; });
            qCInfo(lcPortalShortcuts) << "kglobalaccel's active keys for" << id << "are" << *keys;
            m_delivery.insert(id, active ? Delivery::delivered : Delivery::withheld);
            emit boundChanged();
        });
    }
}

void PortalShortcuts::onSessionCreated(uint response, const QVariantMap &results)
{
    if (response != 0) {
        qCWarning(lcPortalShortcuts) << "the portal refused a shortcuts session:" << response;
        refuse();
        return;
    }
    const auto session = portalSessionHandle(results);
    if (!session) {
        // No press could be told from another session's.
        qCWarning(lcPortalShortcuts) << "the portal answered the session without a session handle";
        refuse();
        return;
    }
    // Must be set before takeTriggers(), which leads to askWhoHolds(): that takes the component's
    // name from this path, velto_session_1 for a path ending in /velto_session_1.
    m_session = *session;
    if (takeTriggers(results.value(QStringLiteral("shortcuts")))) {
        // The portal took the shortcuts with the session: asking again
        // would only open its settings.
        m_answered = true;
        emit boundChanged();
        return;
    }
    bind();
}

// The second stage, for a portal whose CreateSession answer held no readable list. m_answered
// stays false until onBound() or a refusal, so the chord goes on waiting meanwhile.
void PortalShortcuts::bind()
{
    const QString token = QStringLiteral("velto_bind_%1").arg(++s_tokens);
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, QStringLiteral("BindShortcuts"));
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariant::fromValue(wire(m_shortcuts)) << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token}};
    ask(Asked::bindings, token, call);
}

void PortalShortcuts::onBound(uint response, const QVariantMap &results)
{
    if (response != 0) {
        qCWarning(lcPortalShortcuts) << "the shortcuts were not bound:" << response;
        refuse();
        return;
    }
    m_answered = true;
    // The result is not checked: with an unreadable list the request is still answered, and a
    // shortcut without a trigger then reads as unbound.
    takeTriggers(results.value(QStringLiteral("shortcuts")));
    emit boundChanged();
}

// The portal sends these signals from one object path for all sessions, so the handle in the first
// argument is what tells ours apart. Before a session exists nothing matches.
bool PortalShortcuts::fromSession(const QDBusMessage &signal) const
{
    const auto session = DBus::argument<QDBusObjectPath>(signal, 0);
    return !m_session.isEmpty() && session && session->path() == m_session;
}

// The id a press or release is for, or an empty string when the signal belongs to another session
// or names no shortcut of this one.
QString PortalShortcuts::ours(const QDBusMessage &signal) const
{
    if (!fromSession(signal))
        return {};
    const QString id = DBus::argument<QString>(signal, 1).value_or(QString());
    for (const Shortcut &s : m_shortcuts)
        if (s.id == id)
            return id;
    return {};
}

// The portal repeats Activated while the keys are held (key repeat), with
// timestamps that may be 0: a press is the first Activated after a
// Deactivated, and its time is whoever listens's own clock.
void PortalShortcuts::onActivated(const QDBusMessage &signal)
{
    const QString id = ours(signal);
    if (id.isEmpty() || m_held.contains(id))
        return;
    m_held.insert(id);
    // A press proves delivery, whatever kglobalaccel said or failed to say. boundChanged goes out
    // before activated, so listeners see the chord bound by the time they hear of the press.
    if (m_delivery.value(id) != Delivery::delivered) {
        // The desktop delivers the key after all.
        m_delivery.insert(id, Delivery::delivered);
        emit boundChanged();
    }
    emit activated(id);
}

void PortalShortcuts::onDeactivated(const QDBusMessage &signal)
{
    const QString id = ours(signal);
    // A release counts only after a press that was reported; remove() is false when the id was not
    // held.
    if (id.isEmpty() || !m_held.remove(id))
        return;
    emit deactivated(id);
}

void PortalShortcuts::onShortcutsChanged(const QDBusMessage &signal)
{
    // The list is the second argument, so the count is checked before at(1), which must not go
    // past the end.
    if (!fromSession(signal) || signal.arguments().size() < 2)
        return;
    if (takeTriggers(signal.arguments().at(1)))
        emit boundChanged();
}

std::unique_ptr<PortalHotKeys> PortalHotKeys::create(const QDBusConnection &bus, QList<Offer> offers,
                                                     Preferred preferred)
{
    if (!bus.isConnected())
        return nullptr;
    // No session is opened yet: the first grab() does that, when the user's preferred keys are
    // read.
    return std::unique_ptr<PortalHotKeys>(new PortalHotKeys(bus, std::move(offers), std::move(preferred)));
}

PortalHotKeys::PortalHotKeys(const QDBusConnection &bus, QList<Offer> offers, Preferred preferred)
    : m_bus(bus), m_offers(std::move(offers)), m_preferred(std::move(preferred))
{
    // The callback is looked up at each signal, so it may be set or replaced after construction.
    connect(this, &PortalHotKeys::triggersChanged, this, [this] {
        if (m_labelsChanged)
            m_labelsChanged();
    });
}

// No value means the action is not offered here at all; an empty string means it is, but has no
// trigger to show, as before the first grab.
std::optional<QString> PortalHotKeys::desktopLabel(int id) const
{
    const bool offered = std::any_of(m_offers.cbegin(), m_offers.cend(), [id](const Offer &o) { return o.id == id; });
    if (!offered)
        return std::nullopt;
    return triggerDescription(id);
}

// Marks an action as wanted. The key itself is ignored, since the desktop decides the trigger.
// True means only that presses will be passed on if they come: the portal may still refuse later,
// which empties m_held and emits triggersChanged.
bool PortalHotKeys::grab(int id, int keyCode, quint32 modifiers)
{
    Q_UNUSED(keyCode);
    Q_UNUSED(modifiers);
    const bool offered = std::any_of(m_offers.cbegin(), m_offers.cend(), [id](const Offer &o) { return o.id == id; });
    if (!offered || m_refused)
        return false;
    if (!m_session) {
        // A session binds once: every action goes now, with what the user
        // chose, also those not held yet.
        QList<PortalShortcuts::Shortcut> shortcuts;
        // The preferences are read once, here. A later grab() finds the session open and only adds
        // its id, so a key chosen after this point does not reach the portal through it.
        for (const Offer &o : m_offers) {
            const auto wanted = m_preferred ? m_preferred(o.id) : std::nullopt;
            shortcuts.append(
                {o.name, o.description, wanted ? PortalShortcuts::trigger(wanted->first, wanted->second) : QString()});
        }
        m_session = PortalShortcuts::create(m_bus, shortcuts);
        if (!m_session) {
            m_refused = true;
            return false;
        }
        connect(m_session.get(), &PortalShortcuts::activated, this, &PortalHotKeys::onActivated);
        connect(m_session.get(), &PortalShortcuts::boundChanged, this, &PortalHotKeys::triggersChanged);
        connect(m_session.get(), &PortalShortcuts::refused, this, [this] {
            // Set before triggersChanged, so that a listener which grabs again in response is told
            // no.
            m_refused = true;
            m_held.clear();
            emit triggersChanged();
        });
    }
    m_held.insert(id);
    return true;
}

QString PortalHotKeys::triggerDescription(int id) const
{
    if (!m_session)
        return {};
    // The session knows actions by name and callers by number, so the offers serve as the table
    // between the two.
    for (const Offer &o : m_offers)
        if (o.id == id)
            return m_session->deliveredTrigger(o.name);
    return {};
}

void PortalHotKeys::onActivated(const QString &name)
{
    for (const Offer &o : m_offers) {
        // All offers were bound at once, so the desktop also reports actions nobody has grabbed.
        // With two offers bound and one held, a press of the other ends here unreported.
        if (o.name == name && m_held.contains(o.id) && m_pressed) {
            m_pressed(o.id);
            return;
        }
    }
}

} // namespace Velto::Platform::Keys

#include "moc_PortalShortcuts.cpp"
