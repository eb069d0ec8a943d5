#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QUrl>

namespace Velto::Standin {

class StandinServer;

/// The release the seeded feed offers: newer than any local build, with
/// three notes. Its archive address points at the stand-in itself.
QJsonObject seededRelease(const QUrl &base);

/// Serves GET /downloads/linux/appcast.json on the web host (the same
/// server): {"latest": seededRelease(...)}.
void installUpdateFeed(StandinServer &server);

} // namespace Velto::Standin
