#include "Backend/Backend.h"

#include "Platform/Environment.h"

#include <QtCore/QMutex>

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

struct Config {
    QMutex mutex;
    bool loaded = false;
    QUrl api;
    QUrl web;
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

void configure(const Platform::Environment &environment)
{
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
