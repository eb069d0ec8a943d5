#pragma once

#include "Backend/APIClient.h"
#include "Core/Async/Tasks.h"
#include "Models/User.h"

#include <QtCore/QObject>
#include <QtCore/QUrl>

#include <chrono>
#include <optional>

namespace Velto::Platform {
class Clock;
class Keychain;
class LinkScheme;
class SecureRandom;
class UrlOpener;
} // namespace Velto::Platform

namespace Velto {

/// Who is signed in, for the whole app, and every change of it: the check of
/// the stored token at launch, the browser sign-in with its velto://auth
/// callback, refreshing the user, and signing out. The token itself lives
/// in the keychain, which holds it for the run even when the keyring can't
/// keep it. Main thread only.
class SessionStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(Velto::User user READ currentUser NOTIFY stateChanged)
    Q_PROPERTY(Intent intent READ intent NOTIFY intentChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool browserFailed READ browserFailed NOTIFY browserChanged)
    Q_PROPERTY(QUrl signInPage READ signInPage NOTIFY browserChanged)
    /// Said once a run when a sign-in could not be kept for the next launch.
    Q_PROPERTY(QString keyringNotice READ keyringNotice NOTIFY keyringNoticeChanged)

public:
    enum class State { SignedIn, Restoring, SignedOut, WaitingForBrowser };
    Q_ENUM(State)
    enum class Intent { SignUp, SignIn };
    Q_ENUM(Intent)

    /// `scheme` may be null: the app then never claims velto:// links.
    SessionStore(APIClient api, Platform::Keychain &keychain, Platform::UrlOpener &opener,
                 Platform::SecureRandom &random, Platform::Clock &clock, Platform::LinkScheme *scheme = nullptr,
                 QObject *parent = nullptr);
    ~SessionStore() override;

    State state() const { return m_state; }
    /// The signed-in user; nullopt in every other state.
    std::optional<User> user() const { return m_user; }
    /// The signed-in user, or an empty record (for views).
    User currentUser() const { return m_user.value_or(User{}); }
    Intent intent() const { return m_intent; }
    QString error() const { return m_error.value_or(QString()); }
    bool hasError() const { return m_error.has_value(); }
    std::optional<QString> pendingState() const { return m_pendingState; }
    /// While waiting for the browser: the desktop could not open the
    /// sign-in page, so the user has to open its address by hand.
    bool browserFailed() const { return m_browserFailed; }
    /// The page of the sign-in under way; empty when none is.
    QUrl signInPage() const;
    QString keyringNotice() const { return m_keyringNotice; }
    /// The user has read the keyring notice.
    Q_INVOKABLE void clearKeyringNotice();

    static const QString kNoKeyring;

    /// The launch check of the stored token. Only a refused token (401) signs
    /// out and removes it; any other failure, or `cancel`, keeps the session
    /// as it is, and while still restoring the check is tried again later,
    /// with the failure's sentence as `error` until a check gets an answer.
    QCoro::Task<> restore(CancelToken cancel = {});
    /// Fetches the signed-in user again; failures change nothing. An answer
    /// with another account than the one signed in signs out, saying why.
    QCoro::Task<> refreshUser(CancelToken cancel = {});
    /// Opens the web sign-in (or sign-up) page and waits for its callback.
    QCoro::Task<> beginBrowserSignIn(Intent intent);
    /// Opens the page of the sign-in under way again.
    Q_INVOKABLE void reopenBrowser();
    /// Abandons the sign-in under way.
    Q_INVOKABLE void cancelBrowserSignIn();
    /// Takes a URL the desktop opened for the app (velto://auth?code&state).
    QCoro::Task<> handle(QUrl url);
    /// Ends the session here at once, then tells the service.
    QCoro::Task<> signOut();

    /// For views: the same operations, started and left to run.
    Q_INVOKABLE void startBrowserSignIn(Velto::SessionStore::Intent intent);
    Q_INVOKABLE void startSignOut();

    /// 32 secure random bytes in URL-safe Base64 without padding (43 characters).
    static QString randomState(Platform::SecureRandom &random);

    /// Waits before checking the stored token again after a failed check.
    static constexpr std::chrono::milliseconds kFirstRetry{2000};
    static constexpr std::chrono::milliseconds kLongestRetry{60000};

signals:
    /// Every set of the state, also to an equal value.
    void stateChanged();
    void intentChanged();
    void errorChanged();
    /// `browserFailed` or the sign-in page changed.
    void browserChanged();
    /// A velto://auth link arrived: the app should come to the front.
    void activationRequested();
    void keyringNoticeChanged();

private:
    void setState(State state, std::optional<User> user = std::nullopt);
    void setIntent(Intent intent);
    void setError(std::optional<QString> error);
    void setPendingState(std::optional<QString> value);
    QCoro::Task<> claimLinkScheme();
    QUrl pageUrl() const;
    QCoro::Task<> openPage();
    void setBrowserFailed(bool failed);
    void scheduleRestoreRetry();

    APIClient m_api;
    Platform::Keychain &m_keychain;
    Platform::UrlOpener &m_opener;
    Platform::SecureRandom &m_random;
    Platform::Clock &m_clock;
    Platform::LinkScheme *m_scheme;

    State m_state = State::Restoring;
    std::optional<User> m_user;
    Intent m_intent = Intent::SignIn;
    std::optional<QString> m_error;
    std::optional<QString> m_pendingState;
    bool m_browserFailed = false;
    int m_pageOpenings = 0; // only the latest opening's answer counts
    QString m_keyringNotice;
    bool m_toldNoKeyring = false;

    std::chrono::milliseconds m_retryDelay = kFirstRetry;
    TaskHandle m_retry;
    /// Counts sign-ins, so that an answer can tell whose session asked.
    quint64 m_session = 0;
};

} // namespace Velto
