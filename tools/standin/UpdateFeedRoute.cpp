#include "UpdateFeedRoute.h"

#include "StandinServer.h"

#include <QtCore/QJsonArray>

namespace Velto::Standin {

QJsonObject seededRelease(const QUrl &base)
{
    QUrl archive = base;
    archive.setPath(QStringLiteral("/downloads/linux/velto-0.2.0.tar.gz"));
    return QJsonObject{
        {QStringLiteral("version"), QStringLiteral("0.2.0")},
        {QStringLiteral("build"), 2},
        {QStringLiteral("date"), QStringLiteral("2026-12-01")},
        {QStringLiteral("url"), archive.toString()},
        {QStringLiteral("bytes"), 48300000},
        {QStringLiteral("sha256"), QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08")},
        {QStringLiteral("notes"),
         QJsonArray{QStringLiteral("Notes open faster on long meetings."),
                    QStringLiteral("Dictation keeps your punctuation in more apps."),
                    QStringLiteral("The tray menu shows when a recording is saving.")}},
    };
}

void installUpdateFeed(StandinServer &server)
{
    server.on("GET", QStringLiteral("/downloads/linux/appcast.json"), [&server](const RecordedRequest &) {
        return Reply::json(QJsonObject{{QStringLiteral("latest"), seededRelease(server.baseUrl())}});
    });
}

} // namespace Velto::Standin
