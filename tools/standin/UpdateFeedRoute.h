#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <memory>
#include <optional>

namespace Velto::Standin {

class StandinServer;

/// The release the seeded feed offers: newer than any local build, with
/// three notes. Its archive address points at the stand-in itself.
QJsonObject seededRelease(const QUrl &base);

/// `release` one build on (version 0.<build>.0), with the same notes and
/// an archive address of its own.
QJsonObject newerRelease(const QJsonObject &release);

/// The stand-in's own Ed25519 key for update archives, made when the build
/// made the stand-in (never a key of the product): `secret` 64 bytes,
/// `publicKey` 32 bytes.
struct UpdateKey {
    QByteArray secret;
    QByteArray publicKey;

    /// The key this build made; none (and `error` says why) when its files
    /// are missing or damaged.
    static std::optional<UpdateKey> built(QString *error = nullptr);
    /// Reads "secret.b64" and "public.b64" in `folder`.
    static std::optional<UpdateKey> readFrom(const QString &folder, QString *error = nullptr);
};

/// A per-user install of Velto (a prefix holding app.json, bin/velto and
/// share/velto/) packed as `version` and `build`: a gzip-compressed tar
/// whose top folder "Velto" holds the prefix with its app.json rewritten to
/// name that version. Empty, with `error` set, when the prefix can't be read.
QByteArray packInstall(const QString &prefix, const QString &version, qint64 build, QString *error = nullptr);

/// The offered release, and what the feed serves for it.
class UpdateFeedRoute {
public:
    /// From the next feed request on, every release offered comes with a
    /// real archive: the install at `prefix` packed as that release, its
    /// true size and SHA-256, signed with `key`. False, with `error`, when
    /// `prefix` holds no install.
    bool serveArchivesOf(const QString &prefix, UpdateKey key, QString *error = nullptr);
    /// Offers `release` (its archive made first when archives are served).
    void offer(QJsonObject release);
    QJsonObject offered() const { return m_offered; }
    /// The archive served at `path`; empty when there is none.
    QByteArray archiveAt(const QString &path) const;

    /// The offered release, the seeded one until another is offered.
    QJsonObject current();

    explicit UpdateFeedRoute(StandinServer &server) : m_server(server) {}

private:
    StandinServer &m_server;
    QJsonObject m_offered;
    QString m_prefix;
    std::optional<UpdateKey> m_key;
    QString m_archivePath;
    QByteArray m_archive;
    QString m_archiveError;
};

/// Serves GET /downloads/linux/appcast.json on the web host (the same
/// server): {"latest": <offered>}, seededRelease(...) at first. POST
/// /standin/appcast/newer offers newerRelease(<offered>) from then on and
/// answers with it, so a running app can be shown a build it has not seen.
/// GET /download is the download page, linking the offered archive; the
/// archive itself is served at the release's url once archives are served
/// (404 before).
std::shared_ptr<UpdateFeedRoute> installUpdateFeedRoute(StandinServer &server);
void installUpdateFeed(StandinServer &server);

} // namespace Velto::Standin
