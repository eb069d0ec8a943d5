#include "Platform/Keys/PortalRemoteKeyboard.h"

#include "Platform/DBusAnswer.h"
#include "Platform/Keys/GlobalShortcutsOffer.h"

#include <QtCore/QLoggingCategory>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>

Q_LOGGING_CATEGORY(lcRemoteKeyboard, "velto.keys.remote")

namespace Velto::Platform::Keys {

namespace {
const QString rdService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString rdPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString rdInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString rdRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString rdSessionInterface = QStringLiteral("org.freedesktop.portal.Session");

constexpr uint rdKeyboard = 1;
constexpr uint rdPersistUntilRevoked = 2;
constexpr uint rdCancelled = 1;

const QString rdNoPortal = QStringLiteral(
    "This desktop offers no remote-typing portal, so Velto can't type into other apps here. Install "
    "xdg-desktop-portal with your desktop's own portal (xdg-desktop-portal-kde or xdg-desktop-portal-gnome), then "
    "sign out and in again.");
} // namespace

PortalRemoteKeyboard::PortalRemoteKeyboard(QDBusConnection bus, TokenStore tokens, QObject *parent)
    : RemoteKeyboard(parent), m_bus(std::move(bus)), m_tokens(std::move(tokens))
{
}

PortalRemoteKeyboard::~PortalRemoteKeyboard()
{
    closeSession();
}

void PortalRemoteKeyboard::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void PortalRemoteKeyboard::fail(const QString &problem, Refusal refusal)
{
    qCWarning(lcRemoteKeyboard) << "no keyboard from the desktop:" << problem;
    closeSession();
    m_problem = problem;
    m_refusal = refusal;
    setState(State::failed);
}

QString PortalRemoteKeyboard::keptToken() const
{
    // A token too long to send back is not kept: the desktop asks again.
    const QString token = m_tokens.load ? m_tokens.load() : QString();
    return token.size() <= restoreTokenLimit ? token : QString();
}

bool PortalRemoteKeyboard::remembersConsent() const
{
    return !keptToken().isEmpty();
}

void PortalRemoteKeyboard::start(const QString &parentWindow)
{
    // A failed keyboard is asked for again only when the caller says so
    // (the user's "Ask again").
    if (m_state == State::starting || m_state == State::ready)
        return;
    m_parentWindow = parentWindow;
    m_retries = 0;
    m_problem.clear();
    m_refusal = Refusal::none;
    if (!portalOnBus(m_bus)) {
        fail(rdNoPortal, Refusal::noPortal);
        return;
    }
    setState(State::starting);
    // The portal may not run yet (GNOME starts it at the first call): the
    // question starts it, and its answer says whether a backend types.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(portalVersionCall(rdInterface)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (m_state != State::starting)
            return;
        if (!portalVersionIn(watcher->reply())) {
            qCInfo(lcRemoteKeyboard) << "the portal has no remote desktop:" << watcher->error().message();
            fail(rdNoPortal, Refusal::noPortal);
            return;
        }
        createSession();
    });
}

void PortalRemoteKeyboard::request(const QString &method, QList<QVariant> arguments, QVariantMap options, Answer answer)
{
    // Tokens need only differ among this connection's requests.
    const QString token = QStringLiteral("velto_typing_%1_%2").arg(quintptr(this), 0, 16).arg(++m_serial);
    QString sender = m_bus.baseService();
    sender.remove(0, 1).replace(u'.', u'_');
    const QString path = rdPath + QStringLiteral("/request/") + sender + u'/' + token;
    if (!m_pendingRequest.isEmpty())
        m_bus.disconnect(rdService, m_pendingRequest, rdRequestInterface, QStringLiteral("Response"), this,
                         SLOT(onResponse(QDBusMessage)));
    m_pendingRequest = path;
    m_pendingAnswer = answer;
    // Listen for the answer before asking, so a quick one is not missed.
    m_bus.connect(rdService, path, rdRequestInterface, QStringLiteral("Response"), this,
                  SLOT(onResponse(QDBusMessage)));
    options.insert(QStringLiteral("handle_token"), token);
    arguments << options;
    QDBusMessage call = QDBusMessage::createMethodCall(rdService, rdPath, rdInterface, method);
    call.setArguments(arguments);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, method] {
        watcher->deleteLater();
        if (!watcher->isError())
            return;
        qCWarning(lcRemoteKeyboard) << method << "failed:" << watcher->error().message();
        fail(rdNoPortal, Refusal::noPortal);
    });
}

void PortalRemoteKeyboard::onResponse(const QDBusMessage &signal)
{
    // Only the awaited request's first Response counts: a second one (or a
    // late one for a request given up) would replace the session.
    if (m_pendingRequest.isEmpty() || signal.path() != m_pendingRequest || !m_pendingAnswer)
        return;
    const Answer answer = m_pendingAnswer;
    m_bus.disconnect(rdService, m_pendingRequest, rdRequestInterface, QStringLiteral("Response"), this,
                     SLOT(onResponse(QDBusMessage)));
    m_pendingRequest.clear();
    m_pendingAnswer = nullptr;
    auto decoded = DBus::portalResponse(signal);
    if (!decoded) {
        qCWarning(lcRemoteKeyboard) << "the portal answered with" << signal.signature() << "instead of ua{sv}";
        decoded = DBus::PortalResponse{};
    }
    (this->*answer)(decoded->response, decoded->results);
}

void PortalRemoteKeyboard::createSession()
{
    request(QStringLiteral("CreateSession"), {},
            {{QStringLiteral("session_handle_token"),
              QStringLiteral("velto_typing_session_%1_%2").arg(quintptr(this), 0, 16).arg(++m_serial)}},
            &PortalRemoteKeyboard::onCreated);
}

void PortalRemoteKeyboard::onCreated(uint response, const QVariantMap &results)
{
    if (response != 0) {
        fail(QStringLiteral("The desktop refused Velto a keyboard to type with (it answered %1). Your words are "
                            "kept in History.")
                 .arg(response));
        return;
    }
    const auto session = portalSessionHandle(results);
    if (!session) {
        fail(QStringLiteral("The desktop's remote-typing portal answered without a session Velto can use, so Velto "
                            "can't type into other apps. Your words are kept in History."));
        return;
    }
    m_session = *session;
    m_bus.connect(rdService, m_session, rdSessionInterface, QStringLiteral("Closed"), this, SLOT(onClosed()));
    QVariantMap options{{QStringLiteral("types"), rdKeyboard}, {QStringLiteral("persist_mode"), rdPersistUntilRevoked}};
    if (const QString saved = keptToken(); !saved.isEmpty())
        options.insert(QStringLiteral("restore_token"), saved);
    request(QStringLiteral("SelectDevices"), {QVariant::fromValue(QDBusObjectPath(m_session))}, options,
            &PortalRemoteKeyboard::onSelected);
}

void PortalRemoteKeyboard::onSelected(uint response, const QVariantMap &)
{
    if (response != 0) {
        fail(QStringLiteral("The desktop offered Velto no keyboard to type with. Your words are kept in History."));
        return;
    }
    // Over Velto's window, not behind it (GNOME puts a dialog with no
    // parent under the window that has the keyboard).
    request(QStringLiteral("Start"), {QVariant::fromValue(QDBusObjectPath(m_session)), m_parentWindow}, {},
            &PortalRemoteKeyboard::onStarted);
}

void PortalRemoteKeyboard::onStarted(uint response, const QVariantMap &results)
{
    if (response == rdCancelled) {
        fail(QStringLiteral("You declined the desktop's request, so Velto can't type into other apps. Your words "
                            "are kept in History."),
             Refusal::declined);
        return;
    }
    if (response != 0) {
        if (m_retries == 0) {
            // A portal that lost track of an earlier session answers every
            // Start with 2 until its session is new: one more try, afresh.
            ++m_retries;
            qCInfo(lcRemoteKeyboard) << "Start answered" << response << "- trying once more with a new session";
            closeSession();
            if (m_tokens.save)
                m_tokens.save(QString());
            createSession();
            return;
        }
        fail(QStringLiteral("The desktop's remote-typing portal keeps failing, so Velto can't type into other apps. "
                            "Sign out and in again to restart it; your words are kept in History."));
        return;
    }
    // A token longer than any portal's is not kept, nor sent back.
    const QString token =
        DBus::boundedString(results.value(QStringLiteral("restore_token")), restoreTokenLimit).value_or(QString());
    if (!token.isEmpty() && m_tokens.save)
        m_tokens.save(token);
    if (!(DBus::read<uint>(results.value(QStringLiteral("devices"))).value_or(0) & rdKeyboard)) {
        // The user left the keyboard out of what the dialog shares.
        fail(QStringLiteral("The desktop gave Velto no keyboard to type with. Your words are kept in History."),
             Refusal::declined);
        return;
    }
    qCInfo(lcRemoteKeyboard) << "typing through the desktop's remote keyboard";
    setState(State::ready);
}

void PortalRemoteKeyboard::onClosed()
{
    // A session already given up (declined: GNOME closes it after its
    // answer, the signal already on its way) or not started yet, which
    // Start's answer settles, is none of this: a refusal stays one.
    if (m_session.isEmpty() || m_state != State::ready)
        return;
    // The desktop (or the user, revoking it) ended the session: ask again
    // next time, which the kept token may answer without a dialog.
    qCInfo(lcRemoteKeyboard) << "the desktop closed the typing session";
    m_bus.disconnect(rdService, m_session, rdSessionInterface, QStringLiteral("Closed"), this, SLOT(onClosed()));
    m_session.clear();
    dropKeys();
    setState(State::off);
}

void PortalRemoteKeyboard::closeSession()
{
    if (!m_pendingRequest.isEmpty()) {
        m_bus.disconnect(rdService, m_pendingRequest, rdRequestInterface, QStringLiteral("Response"), this,
                         SLOT(onResponse(QDBusMessage)));
        m_pendingRequest.clear();
        m_pendingAnswer = nullptr;
    }
    dropKeys();
    if (m_session.isEmpty())
        return;
    m_bus.disconnect(rdService, m_session, rdSessionInterface, QStringLiteral("Closed"), this, SLOT(onClosed()));
    m_bus.asyncCall(QDBusMessage::createMethodCall(rdService, m_session, rdSessionInterface, QStringLiteral("Close")));
    m_session.clear();
}

bool PortalRemoteKeyboard::keysym(quint32 keysym, bool press)
{
    if (m_state != State::ready)
        return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(rdService, rdPath, rdInterface, QStringLiteral("NotifyKeyboardKeysym"));
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariantMap() << int(keysym) << uint(press ? 1 : 0);
    // The portal passes a key on to the desktop before it answers, and
    // handles each call in a thread of its own: only a key sent after the
    // last one's answer is sure to come after it.
    m_keys.append(call);
    ++m_tally.accepted;
    if (!m_keyInFlight)
        sendNextKey();
    return true;
}

void PortalRemoteKeyboard::dropKeys()
{
    m_tally.lost += quint64(m_keys.size());
    m_keys.clear();
}

void PortalRemoteKeyboard::sendNextKey()
{
    if (m_keys.isEmpty())
        return;
    m_keyInFlight = true;
    const QDBusMessage key = m_keys.takeFirst();
    const QString session = key.arguments().value(0).value<QDBusObjectPath>().path();
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(key, keyAnswerMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, session] {
        watcher->deleteLater();
        m_keyInFlight = false;
        if (!watcher->isError()) {
            ++m_tally.taken;
        } else {
            ++m_tally.lost;
            // The rest of the text would land with a hole in it, and a
            // session that refused a key (revoked, wedged) refuses the next:
            // the keys behind it are dropped and the next text asks afresh.
            // A session already closed took its keys with it.
            qCWarning(lcRemoteKeyboard) << "a key was not typed:" << watcher->error().message();
            if (session == m_session && m_state == State::ready) {
                closeSession();
                setState(State::off);
            }
        }
        sendNextKey();
    });
}

} // namespace Velto::Platform::Keys

#include "moc_PortalRemoteKeyboard.cpp"
