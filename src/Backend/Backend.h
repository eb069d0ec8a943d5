#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace Velto::Platform {
class Environment;
}

namespace Velto::Backend {

/// Which of the service's two base URLs a request goes to.
enum class Host { Api, Web };

/// The base URL of a host: scheme, host and port, no trailing slash. Read
/// from VELTO_API_URL and VELTO_WEB_URL on first use; the local stand-in
/// (http://127.0.0.1:8765) when unset or not an http(s) URL.
QUrl baseUrl(Host host);
/// Replaces the base URLs for the rest of the process (tests, start-up).
void setBaseUrls(const QUrl &api, const QUrl &web);
/// Reads the two variables, and VELTO_SPEECH_URL, from `environment`.
void configure(const Platform::Environment &environment);

/// Where the streaming speech socket goes: scheme, host and port. Read from
/// VELTO_SPEECH_URL on first use; the stand-in's speech peer
/// (ws://127.0.0.1:8766) when unset or not a ws(s) URL. Plain ws:// is kept
/// only for a loopback host; any other host is reached over wss://, so the
/// speech token never crosses a network in the clear.
QUrl speechBaseUrl();
void setSpeechBaseUrl(const QUrl &url);

/// The browser page that signs in a desktop: <web>/desktop/sign-in?state=...
QUrl desktopSignInURL(const QString &state);
/// The sign-up page, which leads on to the sign-in page for `state`:
/// <web>/sign-up?next=<the sign-in page's path and query, encoded>.
QUrl desktopSignUpURL(const QString &state);

} // namespace Velto::Backend
