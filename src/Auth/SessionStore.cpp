#include "Auth/SessionStore.h"

#include "Backend/Endpoints.h"
#include "Platform/Clock.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/Scheme/LinkScheme.h"
#include "Platform/SecureRandom.h"
#include "Platform/UrlOpener.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>

Q_LOGGING_CATEGORY(lcSession, "velto.session")

namespace Velto {

namespace {

const QString kExchangeFailed = QStringLiteral("Sign-in didn't finish. Try again.");
const QString kOtherAccount = QStringLiteral(
    "You were signed out: Velto answered for a different account than the one signed in here. Sign in again.");
const QString kWrongLink = QStringLiteral("That sign-in link wasn't for this computer. Try again.");

/// The first item of that exact name: nullopt when missing or without "=".
std::optional<QString> queryValue(const QUrl &url, const QString &name)
{
    if (!url.hasQuery())
        return std::nullopt;
    const QByteArray query = url.query(QUrl::FullyEncoded).toUtf8();
    for (const QByteArray &item : query.split('&')) {
        const qsizetype eq = item.indexOf('=');
        const QByteArray rawName = eq < 0 ? item : item.left(eq);
        if (QUrl::fromPercentEncoding(rawName) != name)
            continue;
        if (eq < 0)
            return std::nullopt;
        return QUrl::fromPercentEncoding(item.mid(eq + 1));
    }
    return std::nullopt;
}

} // namespace

SessionStore::SessionStore(APIClient api, Platform::Keychain &keychain, Platform::UrlOpener &opener,
                           Platform::SecureRandom &random, Platform::Clock &clock, Platform::LinkScheme *scheme,
                           QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_keychain(keychain), m_opener(opener), m_random(random), m_clock(clock),
      m_scheme(scheme)
{
}

SessionStore::~SessionStore() = default;

const QString SessionStore::kNoKeyring = QStringLiteral("No keyring: you'll sign in again next time Velto starts.");

void SessionStore::clearKeyringNotice()
{
    if (m_keyringNotice.isEmpty())
        return;
    m_keyringNotice.clear();
    emit keyringNoticeChanged();
}

void SessionStore::setState(State state, std::optional<User> user)
{
    // Each sign-in begins a session of its own; answers to an earlier one
    // are not this one's.
    if (state == State::SignedIn && m_state != State::SignedIn)
        ++m_session;
    m_state = state;
    m_user = state == State::SignedIn ? std::move(user) : std::nullopt;
    if (state != State::Restoring)
        m_retry.cancel();
    if (state != State::WaitingForBrowser)
        setBrowserFailed(false);
    emit stateChanged();
}

void SessionStore::setBrowserFailed(bool failed)
{
    if (m_browserFailed == failed)
        return;
    m_browserFailed = failed;
    emit browserChanged();
}

void SessionStore::setIntent(Intent intent)
{
    if (m_intent == intent)
        return;
    m_intent = intent;
    emit intentChanged();
}

void SessionStore::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    emit errorChanged();
}

void SessionStore::setPendingState(std::optional<QString> value)
{
    if (m_pendingState == value)
        return;
    m_pendingState = std::move(value);
    emit browserChanged();
}

QString SessionStore::randomState(Platform::SecureRandom &random)
{
    return QString::fromLatin1(
        random.bytes(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QCoro::Task<> SessionStore::restore(CancelToken cancel)
{
    // The frame keeps its own copies: the store may go while a call is out.
    QPointer<SessionStore> self(this);
    const APIClient api = m_api;
    Platform::Keychain &keychain = m_keychain;
    const std::optional<QString> token = co_await keychain.readToken();
    if (!self || cancel.isCancelled())
        co_return;
    if (!token) {
        setState(State::SignedOut);
        co_return;
    }
    bool refused = false;
    try {
        User user = co_await api.send(Endpoints::currentUser(), cancel);
        if (!self)
            co_return;
        m_retryDelay = kFirstRetry;
        setError(std::nullopt);
        setState(State::SignedIn, std::move(user));
        co_return;
    } catch (const Cancelled &) {
        // The check was called off: no answer, nothing changes.
        co_return;
    } catch (const APIError &e) {
        refused = e.kind() == APIError::Kind::Unauthorized;
        if (!refused) {
            qCInfo(lcSession) << "session check failed:" << e.what();
            // The window waits on this check: it says why while retrying.
            if (self && m_state == State::Restoring)
                setError(e.description());
        }
    }
    if (refused) {
        co_await keychain.deleteToken();
        if (self) {
            setError(std::nullopt);
            setState(State::SignedOut);
        }
        co_return;
    }
    // The service or the network failed us, not the token: keep the session,
    // and keep checking while the launch check is unanswered.
    if (self && m_state == State::Restoring)
        scheduleRestoreRetry();
}

void SessionStore::scheduleRestoreRetry()
{
    const std::chrono::milliseconds delay = m_retryDelay;
    m_retryDelay = std::min(m_retryDelay * 2, kLongestRetry);
    QPointer<SessionStore> self(this);
    m_retry = Velto::start([self, delay](CancelToken token) -> QCoro::Task<> {
        if (!self)
            co_return;
        co_await self->m_clock.sleep(delay, token);
        if (self && self->m_state == State::Restoring)
            co_await self->restore(token);
    });
}

QCoro::Task<> SessionStore::refreshUser(CancelToken cancel)
{
    if (m_state != State::SignedIn)
        co_return;
    QPointer<SessionStore> self(this);
    const APIClient api = m_api;
    const quint64 session = m_session;
    std::optional<User> fresh;
    try {
        fresh = co_await api.send(Endpoints::currentUser(), cancel);
    } catch (const std::exception &) {
        // A failed refresh keeps the user as they were.
    }
    if (!self || !fresh || m_state != State::SignedIn || m_session != session)
        co_return;
    if (m_user && fresh->id != m_user->id) {
        // The session now belongs to someone else: nothing more may go
        // into either account under it, and the user is told why. Only
        // this computer lets go of the token: it is that account's, and
        // may be its session elsewhere.
        qCInfo(lcSession) << "the service answered the session with another account; signing out";
        m_retry.cancel();
        Platform::Keychain &keychain = m_keychain;
        co_await keychain.deleteToken();
        if (!self)
            co_return;
        setError(kOtherAccount);
        clearKeyringNotice();
        setState(State::SignedOut);
        co_return;
    }
    setState(State::SignedIn, std::move(fresh));
}

QCoro::Task<> SessionStore::claimLinkScheme()
{
    if (!m_scheme || !m_scheme->runningFromInstalledApp())
        co_return;
    Platform::LinkScheme *scheme = m_scheme; // outlives the store
    try {
        const std::optional<QString> handler = co_await scheme->defaultHandler();
        if (handler == scheme->desktopId())
            co_return;
        co_await scheme->makeDefaultHandler();
    } catch (const std::exception &) {
    }
}

QUrl SessionStore::pageUrl() const
{
    const QString state = m_pendingState.value_or(QString());
    const QUrl &web = m_api.baseUrls().web;
    return m_intent == Intent::SignIn ? Backend::desktopSignInURL(web, state) : Backend::desktopSignUpURL(web, state);
}

QUrl SessionStore::signInPage() const
{
    return m_pendingState ? pageUrl() : QUrl();
}

QCoro::Task<> SessionStore::openPage()
{
    // Without a browser the sign-in can still finish: the view shows the
    // page's address to open by hand.
    QPointer<SessionStore> self(this);
    const int opening = ++m_pageOpenings;
    const bool opened = co_await m_opener.openChecked(pageUrl());
    if (!self || opening != m_pageOpenings || m_state != State::WaitingForBrowser)
        co_return;
    if (!opened)
        qCInfo(lcSession) << "the sign-in page could not be opened";
    setBrowserFailed(!opened);
}

QCoro::Task<> SessionStore::beginBrowserSignIn(Intent intent)
{
    setError(std::nullopt);
    QPointer<SessionStore> self(this);
    co_await claimLinkScheme();
    if (!self)
        co_return;
    setPendingState(randomState(m_random));
    setIntent(intent);
    setState(State::WaitingForBrowser);
    co_await openPage();
}

void SessionStore::reopenBrowser()
{
    if (!m_pendingState)
        return;
    Velto::spawn(openPage());
}

void SessionStore::cancelBrowserSignIn()
{
    setPendingState(std::nullopt);
    setState(State::SignedOut);
}

QCoro::Task<> SessionStore::handle(QUrl url)
{
    if (url.scheme() != u"velto")
        co_return;
    // Only the sign-in link is ours to act on. Any other app link (a
    // connection finished in the browser, a link someone made up) is
    // ignored whole: nothing in it is read and the window stays where it
    // is; the user's own return to the app is what confirms a connection.
    if (url.host(QUrl::FullyEncoded) != u"auth")
        co_return;
    emit activationRequested();

    const std::optional<QString> code = queryValue(url, QStringLiteral("code"));
    const std::optional<QString> returned = queryValue(url, QStringLiteral("state"));
    // An empty code is no code: the service could only refuse it.
    const bool accepted = code && !code->isEmpty() && returned && m_pendingState && *returned == *m_pendingState;
    if (!accepted) {
        if (m_state == State::WaitingForBrowser) {
            setError(kWrongLink);
            setPendingState(std::nullopt);
            setState(State::SignedOut);
        }
        co_return;
    }

    setPendingState(std::nullopt);
    QPointer<SessionStore> self(this);
    const APIClient api = m_api;
    Platform::Keychain &keychain = m_keychain;
    ExchangeResponse exchange;
    try {
        exchange = co_await api.send(Endpoints::exchangeDesktopCode(*code));
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        qCInfo(lcSession) << "code exchange failed:" << e.what();
        setError(kExchangeFailed);
        setState(State::SignedOut);
        co_return;
    }
    if (!self)
        co_return;
    // The keychain holds the token for this run whether or not the keyring
    // keeps it; only the next launch would find it missing.
    const bool kept = co_await keychain.saveToken(exchange.token);
    if (!self)
        co_return;
    if (!kept && !m_toldNoKeyring) {
        qCInfo(lcSession) << "the sign-in holds for this run only: no keyring kept it";
        m_toldNoKeyring = true;
        m_keyringNotice = kNoKeyring;
        emit keyringNoticeChanged();
    }
    User user = exchange.user;
    try {
        user = co_await api.send(Endpoints::currentUser());
    } catch (const std::exception &) {
        // The exchange's own user record will do.
    }
    if (self)
        setState(State::SignedIn, std::move(user));
}

QCoro::Task<> SessionStore::signOut()
{
    // Local first: once the token is out of the keychain, quitting during a
    // slow request can no longer bring the session back.
    m_retry.cancel();
    QPointer<SessionStore> self(this);
    const APIClient client = m_api;
    Platform::Keychain &keychain = m_keychain;
    const std::optional<QString> token = co_await keychain.readToken();
    co_await keychain.deleteToken();
    if (self) {
        clearKeyringNotice();
        setState(State::SignedOut);
    }
    const APIClient api = client.withToken(token);
    try {
        co_await api.send(Endpoints::signOut());
    } catch (const std::exception &) {
        // The service forgets the session on its own schedule.
    }
}

void SessionStore::startBrowserSignIn(Intent intent)
{
    Velto::spawn(beginBrowserSignIn(intent));
}

void SessionStore::startSignOut()
{
    Velto::spawn(signOut());
}

} // namespace Velto

#include "moc_SessionStore.cpp"
