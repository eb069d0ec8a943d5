#pragma once

#include "Platform/Keys/RemoteKeyboard.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

#include <functional>

namespace Velto::Platform::Keys {

/// The desktop portal's remote desktop (org.freedesktop.portal.RemoteDesktop),
/// keyboard only: CreateSession, SelectDevices (keyboard, kept until the
/// user revokes it), Start, then NotifyKeyboardKeysym for each key. The
/// restore token of each start is kept, so the desktop asks the user at
/// most once where its portal hands one back. Nothing is asked until
/// start(): when the user may see the desktop's dialog is the caller's
/// choice. A Start that fails (response 2, as a wedged portal answers)
/// is tried once more with a new session before giving up. Keys go one at
/// a time: xdg-desktop-portal handles each call in a thread of its own, so
/// calls sent back to back reach the desktop in any order. A key the
/// portal refuses (or leaves unanswered for keyAnswerMs) ends the session:
/// the keys behind it are dropped, counted lost, and the next start opens
/// a new one.
class PortalRemoteKeyboard final : public RemoteKeyboard {
    Q_OBJECT
public:
    /// Where the restore token is kept between runs (a per-user setting:
    /// it lets this program type again, but is no secret).
    struct TokenStore {
        std::function<QString()> load;
        std::function<void(const QString &)> save;
    };

    /// How long a key's answer is awaited before the session counts as wedged.
    static constexpr int keyAnswerMs = 5000;

    PortalRemoteKeyboard(QDBusConnection bus, TokenStore tokens, QObject *parent = nullptr);
    ~PortalRemoteKeyboard() override;

    State state() const override { return m_state; }
    void start(const QString &parentWindow) override;
    bool keysym(quint32 keysym, bool press) override;
    QString problem() const override { return m_problem; }
    KeyTally tally() const override { return m_tally; }
    Refusal refusal() const override { return m_refusal; }
    bool remembersConsent() const override;

private slots:
    void onResponse(const QDBusMessage &signal);
    void onClosed();

private:
    using Answer = void (PortalRemoteKeyboard::*)(uint response, const QVariantMap &results);
    void onCreated(uint response, const QVariantMap &results);
    void onSelected(uint response, const QVariantMap &results);
    void onStarted(uint response, const QVariantMap &results);
    void createSession();
    /// Calls `method` on the portal with a request token whose first
    /// Response goes to `answer`; one of another shape counts as a failure.
    void request(const QString &method, QList<QVariant> arguments, QVariantMap options, Answer answer);
    void closeSession();
    /// Counts the keys still waiting as lost and forgets them.
    void dropKeys();
    /// Sends the next waiting key once the portal answered the last one.
    void sendNextKey();
    void fail(const QString &problem, Refusal refusal = Refusal::failing);
    /// The saved restore token, when there is one short enough to send back.
    QString keptToken() const;
    void setState(State state);

    QDBusConnection m_bus;
    TokenStore m_tokens;
    State m_state = State::off;
    QString m_problem;
    Refusal m_refusal = Refusal::none;
    QString m_session;
    QString m_parentWindow; ///< what the desktop's dialog goes over
    QString m_pendingRequest;
    Answer m_pendingAnswer = nullptr;
    int m_serial = 0;
    int m_retries = 0;
    QList<QDBusMessage> m_keys; ///< keys waiting for the one in flight
    bool m_keyInFlight = false;
    KeyTally m_tally;
};

} // namespace Velto::Platform::Keys
