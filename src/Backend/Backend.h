#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

namespace Velto::Platform {
class Environment;
}

namespace Velto::Backend {

/// Which of the service's two base URLs a request goes to.
enum class Host { Api, Web };

/// Where the service lives: the API and web base URLs (scheme, host and
/// port, no trailing slash) and the speech socket's base. Made once at
/// start-up from VELTO_API_URL, VELTO_WEB_URL and VELTO_SPEECH_URL and passed
/// to what needs it. A URL that is unset or of the wrong scheme is the local
/// stand-in's (http://127.0.0.1:8765, ws://127.0.0.1:8766). Plain http://
/// and ws:// are kept only for a loopback host; any other host is reached
/// over https:// and wss://, so the session and speech tokens never cross a
/// network in the clear, and `notices` says so for the start-up log.
struct BaseUrls {
    /// Filled first: the members below add to it as they are made.
    QStringList notices;
    QUrl api;
    QUrl web;
    QUrl speech;

    /// The stand-in's addresses.
    BaseUrls();
    /// `api` and `web` (and `speech`), each made usable as above.
    BaseUrls(const QUrl &api, const QUrl &web, const QUrl &speech = QUrl());
    /// One server for the API and the web app.
    static BaseUrls at(const QUrl &server) { return BaseUrls(server, server); }
    /// Reads the three variables from `environment`.
    static BaseUrls from(const Platform::Environment &environment);

    QUrl of(Host host) const { return host == Host::Api ? api : web; }
};

/// The web app as running text names the place ("on this computer, your
/// phone and velto.app"): its host name, or "the web" when the host is a
/// bare address (an IP address or localhost), which names no place.
QString webPlace(const QUrl &web);

/// The browser page that signs in a desktop: <web>/desktop/sign-in?state=...
QUrl desktopSignInURL(const QUrl &web, const QString &state);
/// The sign-up page, which leads on to the sign-in page for `state`:
/// <web>/sign-up?next=<the sign-in page's path and query, encoded>.
QUrl desktopSignUpURL(const QUrl &web, const QString &state);

} // namespace Velto::Backend
