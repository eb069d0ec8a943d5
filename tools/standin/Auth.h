#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QString>

namespace Velto::Standin {

class StandinServer;

/// The account the stand-in signs in.
QJsonObject demoUser();

/// The web sign-in the desktop app drives, as the service runs it:
/// - GET /desktop/sign-in?state=S: a page that sends the browser on to
///   velto://auth?code=C&state=S with a fresh one-time code C;
/// - GET /sign-up?next=P: a page that leads on to the sign-in page P;
/// - POST /api/auth/desktop/exchange {"code"}: {"token", "user"} once per code;
/// - POST /api/auth/sign-out: forgets the bearer token;
/// - GET /v1/users/me: the user for a live token, else 401.
/// Tokens the stand-in minted ("standin_...") stay live until signed out, also
/// across restarts of the stand-in, so a hand-run app stays signed in.
void installAuth(StandinServer &server, const QJsonObject &user = demoUser());

/// GET /v1/standin/events: a short event stream in several chunks, for trying
/// stream readers by hand.
void installEventDemo(StandinServer &server);

} // namespace Velto::Standin
