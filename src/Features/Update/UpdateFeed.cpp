#include "Features/Update/UpdateFeed.h"

#include "Core/Json/JsonDecode.h"

namespace Velto {

UpdateFeed::Release UpdateFeed::Release::fromJson(const QJsonObject &o)
{
    Release r;
    r.version = Json::required<QString>(o, QStringLiteral("version"));
    r.build = Json::required<qint64>(o, QStringLiteral("build"));
    r.date = Json::required<QString>(o, QStringLiteral("date"));
    const QString url = Json::required<QString>(o, QStringLiteral("url"));
    r.url = QUrl(url, QUrl::StrictMode);
    if (!r.url.isValid() || r.url.isRelative())
        throw Json::DecodingError(QStringLiteral("url"), QStringLiteral("not an absolute URL"));
    r.bytes = Json::required<qint64>(o, QStringLiteral("bytes"));
    r.sha256 = Json::required<QString>(o, QStringLiteral("sha256"));
    r.minMacOS = Json::optional<QString>(o, QStringLiteral("minMacOS"));
    r.notes = Json::required<QStringList>(o, QStringLiteral("notes"));
    r.resets = Json::optional<bool>(o, QStringLiteral("resets"));
    r.critical = Json::optional<bool>(o, QStringLiteral("critical"));
    r.signature = Json::optional<QString>(o, QStringLiteral("signature"));
    return r;
}

UpdateFeed UpdateFeed::fromJson(const QJsonObject &o)
{
    return UpdateFeed{Json::required<Release>(o, QStringLiteral("latest"))};
}

} // namespace Velto
