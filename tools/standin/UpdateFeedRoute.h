#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QUrl>

namespace Velto::Standin {

class StandinServer;

/// The release the seeded feed offers: newer than any local build, with
/// three notes. Its archive address points at the stand-in itself.
QJsonObject seededRelease(const QUrl &base);

/// `release` one build on (version 0.<build>.0), with the same notes and
/// an archive address of its own.
QJsonObject newerRelease(const QJsonObject &release);

/// Serves GET /downloads/linux/appcast.json on the web host (the same
/// server): {"latest": <offered>}, seededRelease(...) at first. POST
/// /standin/appcast/newer offers newerRelease(<offered>) from then on and
/// answers with it, so a running app can be shown a build it has not seen.
void installUpdateFeed(StandinServer &server);

} // namespace Velto::Standin
