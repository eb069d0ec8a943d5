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

QUrl usable(const QString &text)
{
    QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != u"http" && url.scheme() != u"https"))
        return standinUrl();
    // Scheme and host only; a trailing slash would double up with the paths.
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

const QUrl &speechStandinUrl()
{
    static const QUrl url(QStringLiteral("ws://127.0.0.1:8766"));
    return url;
}

QUrl usableSpeech(const QString &text)
{
    QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != u"ws" && url.scheme() != u"wss"))
        return speechStandinUrl();
    const QHostAddress address(url.host());
    const bool loopback = url.host() == u"localhost" || (!address.isNull() && address.isLoopback());
    if (url.scheme() == u"ws" && !loopback)
        url.setScheme(QStringLiteral("wss"));
    url.setPath(QString());
    url.setQuery(QString());
    url.setFragment(QString());
    url.setUserInfo(QString());
    return url;
}

} // namespace

BaseUrls::BaseUrls() : api(standinUrl()), web(standinUrl()), speech(speechStandinUrl()) {}

BaseUrls::BaseUrls(const QUrl &api, const QUrl &web, const QUrl &speech)
    : api(usable(api.toString())), web(usable(web.toString())), speech(usableSpeech(speech.toString()))
{
}

BaseUrls BaseUrls::from(const Platform::Environment &environment)
{
    const auto read = [&environment](const char *name) {
        return QUrl(environment.variable(QString::fromLatin1(name)).value_or(QString()));
    };
    return BaseUrls(read("VELTO_API_URL"), read("VELTO_WEB_URL"), read("VELTO_SPEECH_URL"));
}

QUrl desktopSignInURL(const QUrl &web, const QString &state)
{
    QUrl url = web;
    url.setPath(url.path() + QStringLiteral("/desktop/sign-in"));
    url.setQuery(QStringLiteral("state=") + QString::fromLatin1(QUrl::toPercentEncoding(state, "!$'()*,;:@/?")),
                 QUrl::StrictMode);
    return url;
}

QUrl desktopSignUpURL(const QUrl &web, const QString &state)
{
    const QUrl signIn = desktopSignInURL(web, state);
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
    if (host.isEmpty() || !QHostAddress(host).isNull() || host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("the web");
    return host;
}

} // namespace Velto::Backend
