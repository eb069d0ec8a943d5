#include "Backend/Backend.h"

#include "Platform/Environment.h"

#include <QtCore/QMutex>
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

struct Config {
    QMutex mutex;
    bool loaded = false;
    QUrl api;
    QUrl web;
    bool speechLoaded = false;
    QUrl speech;
};

Config &config()
{
    static Config c;
    return c;
}

} // namespace

QUrl baseUrl(Host host)
{
    Config &c = config();
    QMutexLocker lock(&c.mutex);
    if (!c.loaded) {
        c.api = usable(qEnvironmentVariable("VELTO_API_URL"));
        c.web = usable(qEnvironmentVariable("VELTO_WEB_URL"));
        c.loaded = true;
    }
    return host == Host::Api ? c.api : c.web;
}

void setBaseUrls(const QUrl &api, const QUrl &web)
{
    Config &c = config();
    QMutexLocker lock(&c.mutex);
    c.api = usable(api.toString());
    c.web = usable(web.toString());
    c.loaded = true;
}

QUrl speechBaseUrl()
{
    Config &c = config();
    QMutexLocker lock(&c.mutex);
    if (!c.speechLoaded) {
        c.speech = usableSpeech(qEnvironmentVariable("VELTO_SPEECH_URL"));
        c.speechLoaded = true;
    }
    return c.speech;
}

void setSpeechBaseUrl(const QUrl &url)
{
    Config &c = config();
    QMutexLocker lock(&c.mutex);
    c.speech = usableSpeech(url.toString());
    c.speechLoaded = true;
}

void configure(const Platform::Environment &environment)
{
    setSpeechBaseUrl(QUrl(environment.variable(QStringLiteral("VELTO_SPEECH_URL")).value_or(QString())));
    setBaseUrls(QUrl(environment.variable(QStringLiteral("VELTO_API_URL")).value_or(QString())),
                QUrl(environment.variable(QStringLiteral("VELTO_WEB_URL")).value_or(QString())));
}

QUrl desktopSignInURL(const QString &state)
{
    QUrl url = baseUrl(Host::Web);
    url.setPath(url.path() + QStringLiteral("/desktop/sign-in"));
    url.setQuery(QStringLiteral("state=") + QString::fromLatin1(QUrl::toPercentEncoding(state, "!$'()*,;:@/?")),
                 QUrl::StrictMode);
    return url;
}

QUrl desktopSignUpURL(const QString &state)
{
    const QUrl signIn = desktopSignInURL(state);
    QString next = signIn.path(QUrl::FullyDecoded);
    if (signIn.hasQuery())
        next += u'?' + signIn.query(QUrl::FullyEncoded);
    // Only letters, digits and "-._~" stay as they are.
    const QByteArray encoded = QUrl::toPercentEncoding(next);
    QUrl url = baseUrl(Host::Web);
    url.setPath(url.path() + QStringLiteral("/sign-up"));
    url.setQuery(QStringLiteral("next=") + QString::fromLatin1(encoded), QUrl::StrictMode);
    return url;
}

} // namespace Velto::Backend
