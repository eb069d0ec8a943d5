/*
 * Makes the base URLs usable and builds the browser pages' addresses from them. BaseUrls::from()
 * reads the variables, and the constructor passes each through usable() or usableSpeech(), which
 * fall back to a local address when the text does not serve, strip what a base must not hold and
 * raise the scheme for hosts that are not loopback. Such a change of scheme is recorded in
 * notices.
 */
#include "Backend/Backend.h"

#include "Platform/Environment.h"

#include <QtNetwork/QHostAddress>

namespace Velto::Backend {

namespace {

const QUrl &standinUrl()
{
    static const QUrl url(QStringLiteral("http://127.0.0.1:8765"));
    return url;
}

bool isLoopback(const QString &host)
{
    const QHostAddress address(host);
    return host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0
           || (!address.isNull() && address.isLoopback());
}

/// Plain `plain` to a host other than this computer becomes `secure`, and
/// `notices` says so, naming `variable`.
void secureUnlessLoopback(QUrl &url, const char *plain, const char *secure, const char *variable, QStringList *notices)
{
    if (url.scheme() != QLatin1String(plain) || isLoopback(url.host()))
        return;
    const QString asked = url.toString();
    // Only the scheme changes: a port given for http, say 8080, is kept for https.
    url.setScheme(QLatin1String(secure));
    if (notices)
        *notices << QLatin1String(variable) + QStringLiteral(" names ") + asked
                        + QStringLiteral(", but Velto reaches hosts other than this computer only over ")
                        + QLatin1String(secure) + QStringLiteral(", so it uses ") + url.toString() + u'.';
}

QUrl usable(const QString &text, const char *variable, QStringList *notices)
{
    QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != u"http" && url.scheme() != u"https"))
        return standinUrl();
    // Scheme and host only; a trailing slash would double up with the paths.
    QString path = url.path();
    // A base path is kept: "/base//" becomes "/base" and "/" becomes empty.
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path);
    url.setQuery(QString());
    url.setFragment(QString());
    // Cleared before the notice is composed, so a name and password in the URL do not end up in
    // it.
    url.setUserInfo(QString());
    // The session token rides on every request: never in the clear across
    // a network.
    secureUnlessLoopback(url, "http", "https", variable, notices);
    return url;
}

const QUrl &speechStandinUrl()
{
    static const QUrl url(QStringLiteral("ws://127.0.0.1:8766"));
    return url;
}

QUrl usableSpeech(const QString &text, QStringList *notices)
{
    QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != u"ws" && url.scheme() != u"wss"))
        return speechStandinUrl();
    // Unlike in usable(), the path is dropped whole.
    url.setPath(QString());
    url.setQuery(QString());
    url.setFragment(QString());
    url.setUserInfo(QString());
    secureUnlessLoopback(url, "ws", "wss", "VELTO_SPEECH_URL", notices);
    return url;
}

} // namespace

BaseUrls::BaseUrls() : api(standinUrl()), web(standinUrl()), speech(speechStandinUrl()) {}

BaseUrls::BaseUrls(const QUrl &api, const QUrl &web, const QUrl &speech)
    : api(usable(api.toString(), "VELTO_API_URL", &notices)), web(usable(web.toString(), "VELTO_WEB_URL", &notices)),
      speech(usableSpeech(speech.toString(), &notices))
{
}

BaseUrls BaseUrls::from(const Platform::Environment &environment)
{
    const auto read = [&environment](const char *name) {
        // An unset variable becomes an empty URL, whose missing host selects the local address.
        return QUrl(environment.variable(QString::fromLatin1(name)).value_or(QString()));
    };
    return BaseUrls(read("VELTO_API_URL"), read("VELTO_WEB_URL"), read("VELTO_SPEECH_URL"));
}

QUrl desktopSignInURL(const QUrl &web, const QString &state)
{
    QUrl url = web;
    url.setPath(url.path() + QStringLiteral("/desktop/sign-in"));
    // A state of "a+b&c" is written "a%2Bb%26c", so it stays one value.
    url.setQuery(QStringLiteral("state=") + QString::fromLatin1(QUrl::toPercentEncoding(state, "!$'()*,;:@/?")),
                 QUrl::StrictMode);
    return url;
}

QUrl desktopSignUpURL(const QUrl &web, const QString &state)
{
    const QUrl signIn = desktopSignInURL(web, state);
    // The sign-in path and query travel as one value, so a "%" from the first encoding is encoded
    // again: with no base path, state "a&b" gives "%2Fdesktop%2Fsign-in%3Fstate%3Da%2526b", which
    // one decoding turns back into the path and query.
    QString next = signIn.path(QUrl::FullyDecoded);
    if (signIn.hasQuery())
        next += u'?' + signIn.query(QUrl::FullyEncoded);
    // Only letters, digits and "-._~" stay as they are.
    const QByteArray encoded = QUrl::toPercentEncoding(next);
    QUrl url = web;
    url.setPath(url.path() + QStringLiteral("/sign-up"));
    url.setQuery(QStringLiteral("next=") + QString::fromLatin1(encoded), QUrl::StrictMode);
    return url;
}

QString webPlace(const QUrl &web)
{
    const QString host = web.host();
    // An empty host also counts as naming no place.
    if (host.isEmpty() || !QHostAddress(host).isNull()
        || host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("the web");
    return host;
}

} // namespace Velto::Backend
