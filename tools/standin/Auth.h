#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

namespace Velto::Standin {

class StandinServer;
struct RecordedRequest;

/// The account the stand-in signs in when no other is asked for.
QJsonObject demoUser();

/// The accounts of a stand-in and which one each live token belongs to.
class Accounts {
public:
    virtual ~Accounts() = default;
    /// The user whose live token `request` bears, or nullopt (no token, one
    /// the stand-in does not know, or signed out).
    virtual std::optional<QJsonObject> userFor(const RecordedRequest &request) const = 0;
    /// Takes `token` as a live session of account `userId` (the first
    /// account when empty), as one a sign-in minted; false for no such
    /// account.
    virtual bool admit(const QString &token, const QString &userId = {}) = 0;
    /// The same for a token known only by its SHA-256 in lower-case hex, as
    /// liveTokens() gives it; false for no such account or another form.
    virtual bool admitDigest(const QString &digest, const QString &userId) = 0;
    /// The SHA-256 (lower-case hex) of every live token with its account's
    /// id, for keeping between runs: the tokens themselves are never kept.
    virtual QJsonObject liveTokens() const = 0;
    /// Told after a token is minted or signed out; none: nobody is.
    std::function<void()> changed;
};

/// The web sign-in the desktop app drives, as the service runs it, for the
/// accounts `users` (the first one unless the page is asked for another):
/// - GET /desktop/sign-in?state=S[&account=ID]: a page that sends the browser
///   on to velto://auth?code=C&state=S with a fresh one-time code C for the
///   user whose "id" is ID (the first user without it);
/// - GET /sign-up?next=P: a page that leads on to the sign-in page P;
/// - POST /api/auth/desktop/exchange {"code"}: {"token", "user"} once per code;
/// - POST /api/auth/sign-out: forgets the bearer token;
/// - GET /v1/users/me: the user of a live token, else 401;
/// - PATCH /v1/users/me/onboarding: keeps the onboarding answers and the
///   completion on the token's account (400 for an id outside the tables).
/// A token stays live until signed out; one the stand-in did not mint or
/// admit is refused with 401 on every route, as the service refuses it.
/// (A stand-in with a state folder keeps its live tokens' digests there, so
/// a hand-run app stays signed in across its restarts.)
std::shared_ptr<Accounts> installAuth(StandinServer &server, const QList<QJsonObject> &users = {demoUser()});

/// GET /v1/standin/events: a short event stream in several chunks, for trying
/// stream readers by hand.
void installEventDemo(StandinServer &server);

} // namespace Velto::Standin
