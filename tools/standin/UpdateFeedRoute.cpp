#include "UpdateFeedRoute.h"

#include "StandinServer.h"

#include <QtCore/QJsonArray>

#include <memory>

namespace Velto::Standin {

namespace {

QString archivePath(const QString &version)
{
    return QStringLiteral("/downloads/linux/velto-%1.tar.gz").arg(version);
}

} // namespace

QJsonObject seededRelease(const QUrl &base)
{
    QUrl archive = base;
    archive.setPath(archivePath(QStringLiteral("0.2.0")));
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

QJsonObject newerRelease(const QJsonObject &release)
{
    const int build = release.value(QStringLiteral("build")).toInt() + 1;
    const QString version = QStringLiteral("0.%1.0").arg(build);
    QJsonObject next = release;
    next[QStringLiteral("build")] = build;
    next[QStringLiteral("version")] = version;
    QUrl archive(release.value(QStringLiteral("url")).toString());
    archive.setPath(archivePath(version));
    next[QStringLiteral("url")] = archive.toString();
    return next;
}

void installUpdateFeed(StandinServer &server)
{
    // Made on the first request, when the server knows its address.
    auto offered = std::make_shared<QJsonObject>();
    auto current = [&server, offered]() -> QJsonObject & {
        if (offered->isEmpty())
            *offered = seededRelease(server.baseUrl());
        return *offered;
    };
    server.on("GET", QStringLiteral("/downloads/linux/appcast.json"), [current](const RecordedRequest &) {
        return Reply::json(QJsonObject{{QStringLiteral("latest"), current()}});
    });
    server.on("POST", QStringLiteral("/standin/appcast/newer"), [current](const RecordedRequest &) {
        QJsonObject &release = current();
        release = newerRelease(release);
        return Reply::json(release);
    });
}

} // namespace Velto::Standin
