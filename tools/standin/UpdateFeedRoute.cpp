/*
 * Builds the update feed's release description and, once an install and a key are given, the
 * signed archive behind it. Feed, download page and "newer" requests all go through current(),
 * which offers the seeded release if nothing has been offered yet. offer() packs the install, then
 * puts the archive's size, hash and signature into the release, so the description and the bytes
 * served come from the same buffer. The route object holds one offered release and one archive at
 * a time, shared by the handlers, and serveArchivesOf() resets both.
 */
#include "UpdateFeedRoute.h"

#include "StandinServer.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>

#include <memory>

namespace Velto::Standin {

namespace {

// offer() takes the served path back out of the release's url, so this is the one place that
// decides where an archive lives. The result must stay under /downloads/linux/, the prefix the
// archive handler is installed on.
QString archivePath(const QString &version)
{
    return QStringLiteral("/downloads/linux/velto-%1.tar.gz").arg(version);
}

// An unreadable file and an empty one both give an empty array; only `ok` tells them apart.
QByteArray readFile(const QString &path, bool *ok = nullptr)
{
    QFile f(path);
    const bool opened = f.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? f.readAll() : QByteArray();
}

void fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
}

/// libarchive writes into this buffer.
la_ssize_t appendTo(archive *, void *buffer, const void *bytes, size_t size)
{
    // The bytes are copied because the buffer belongs to libarchive. Returning the full size tells
    // it that the whole block was taken.
    static_cast<QByteArray *>(buffer)->append(static_cast<const char *>(bytes), qsizetype(size));
    return la_ssize_t(size);
}

} // namespace

QJsonObject seededRelease(const QUrl &base)
{
    QUrl archive = base;
    // Only the path is replaced, so the scheme, host and port of `base` carry over into the url.
    archive.setPath(archivePath(QStringLiteral("0.2.0")));
    return QJsonObject{
        {QStringLiteral("version"), QStringLiteral("0.2.0")},
        {QStringLiteral("build"), 2},
        {QStringLiteral("date"), QStringLiteral("2026-12-01")},
        {QStringLiteral("url"), archive.toString()},
        {QStringLiteral("bytes"), 48300000},
        {QStringLiteral("sha256"), QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08")},
        {QStringLiteral("notes"), QJsonArray{QStringLiteral("Notes open faster on long meetings."),
                                             QStringLiteral("Dictation keeps your punctuation in more apps."),
                                             QStringLiteral("The tray menu shows when a recording is saving.")}},
    };
}

// Works from the build number alone: build 2 gives build 3, version 0.3.0 and the path
// /downloads/linux/velto-0.3.0.tar.gz. The other fields are copied as they are, and offer()
// overwrites the size, hash and signature when it packs an archive.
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

std::optional<UpdateKey> UpdateKey::readFrom(const QString &folder, QString *error)
{
    bool okSecret = false, okPublic = false;
    const QByteArray secret =
        QByteArray::fromBase64(readFile(folder + QStringLiteral("/secret.b64"), &okSecret).trimmed());
    const QByteArray publicKey =
        QByteArray::fromBase64(readFile(folder + QStringLiteral("/public.b64"), &okPublic).trimmed());
    // A libsodium Ed25519 secret key ends with its public key, so comparing that tail shows that
    // the two files belong together. The lengths are checked first.
    if (!okSecret || !okPublic || secret.size() != crypto_sign_SECRETKEYBYTES
        || publicKey.size() != crypto_sign_PUBLICKEYBYTES || secret.right(crypto_sign_PUBLICKEYBYTES) != publicKey) {
        fail(error, QStringLiteral("the stand-in's update key in %1 is missing or damaged").arg(folder));
        return std::nullopt;
    }
    return UpdateKey{secret, publicKey};
}

std::optional<UpdateKey> UpdateKey::built(QString *error)
{
    // QStringLiteral needs a string literal, so the build must define this macro with its quotes.
    return readFrom(QStringLiteral(VELTO_STANDIN_UPDATE_KEY_DIR), error);
}

QByteArray packInstall(const QString &prefix, const QString &version, qint64 build, QString *error)
{
    bool ok = false;
    QJsonObject info = QJsonDocument::fromJson(readFile(prefix + QStringLiteral("/app.json"), &ok)).object();
    if (!ok || !QFileInfo(prefix + QStringLiteral("/bin/velto")).isFile()) {
        fail(error, prefix + QStringLiteral(" holds no install of Velto (app.json and bin/velto)"));
        return {};
    }
    // Only these two fields change; whatever else app.json holds is packed as it was read.
    info[QStringLiteral("version")] = version;
    info[QStringLiteral("build")] = build;
    const QByteArray appJson = QJsonDocument(info).toJson(QJsonDocument::Compact) + '\n';

    // The writer keeps this buffer's address and appends to it until it is closed, so the buffer
    // is declared ahead of it.
    QByteArray out;
    std::unique_ptr<archive, int (*)(archive *)> a(archive_write_new(), archive_write_free);
    archive_write_add_filter_gzip(a.get());
    // Fast rather than small: the archive is made while the feed is asked.
    archive_write_set_filter_option(a.get(), "gzip", "compression-level", "1");
    archive_write_set_format_pax_restricted(a.get());
    // Keeps libarchive from padding the last block, so the output ends where the gzip data ends.
    archive_write_set_bytes_in_last_block(a.get(), 1);
    if (archive_write_open2(a.get(), &out, nullptr, appendTo, nullptr, nullptr) != ARCHIVE_OK) {
        fail(error, QString::fromLocal8Bit(archive_error_string(a.get())));
        return {};
    }
    const auto add = [&](const QString &name, const QFileInfo &file, const QByteArray &data) {
        std::unique_ptr<archive_entry, void (*)(archive_entry *)> e(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(e.get(), QFile::encodeName(QStringLiteral("Velto/") + name).constData());
        // Only the owner's execute bit counts: a file that has it is packed as 0755, any other as
        // 0644, whatever its exact mode on disk.
        archive_entry_set_perm(e.get(), mode_t(file.permissions() & QFile::ExeOwner ? 0755 : 0644));
        archive_entry_set_mtime(e.get(), file.lastModified().toSecsSinceEpoch(), 0);
        if (file.isDir()) {
            archive_entry_set_filetype(e.get(), AE_IFDIR);
            archive_entry_set_perm(e.get(), 0755);
        } else {
            archive_entry_set_filetype(e.get(), AE_IFREG);
            // The size goes into the header, before the data, so it must be that of `data`: the
            // rewritten app.json can differ in length from the file on disk.
            archive_entry_set_size(e.get(), data.size());
        }
        if (archive_write_header(a.get(), e.get()) != ARCHIVE_OK)
            return false;
        // Folders and empty files end with their header. For the rest, a short write counts as a
        // failure.
        return data.isEmpty() || archive_write_data(a.get(), data.constData(), size_t(data.size())) == data.size();
    };
    // The empty name gives the top folder entry "Velto/", written before anything inside it.
    bool written = add(QString(), QFileInfo(prefix), {});
    QDirIterator it(prefix, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList names;
    while (it.hasNext())
        names << QDir(prefix).relativeFilePath(it.next());
    // Sorting makes the order independent of the file system and puts a folder before its
    // contents, as "bin" sorts before "bin/velto".
    names.sort();
    for (const QString &name : names) {
        const QFileInfo file(prefix + u'/' + name);
        if (file.isSymLink())
            continue; // an install holds none; a link would not unpack anyway
        QByteArray data;
        if (name == QLatin1String("app.json"))
            data = appJson;
        else if (file.isFile())
            data = readFile(file.filePath(), &ok);
        // After the first failure no further entry is written, so the error read below is still
        // the one that caused it.
        written = written && add(name, file, data);
    }
    // Closing writes the end of the tar and flushes the gzip stream into `out`, so the buffer is
    // complete only after this call.
    if (!written || archive_write_close(a.get()) != ARCHIVE_OK) {
        fail(error, QString::fromLocal8Bit(archive_error_string(a.get())));
        return {};
    }
    return out;
}

// The install is checked before any member changes, so a failed call leaves the current offer and
// archive as they were.
bool UpdateFeedRoute::serveArchivesOf(const QString &prefix, UpdateKey key, QString *error)
{
    if (!QFileInfo(prefix + QStringLiteral("/app.json")).isFile()
        || !QFileInfo(prefix + QStringLiteral("/bin/velto")).isFile()) {
        fail(error, prefix + QStringLiteral(" holds no install of Velto (app.json and bin/velto)"));
        return false;
    }
    m_prefix = prefix;
    m_key = std::move(key);
    // The next feed request offers the seeded release again, archive and all.
    m_offered = QJsonObject();
    m_archive.clear();
    m_archivePath.clear();
    return true;
}

QJsonObject UpdateFeedRoute::current()
{
    // An empty object means that nothing is offered yet. With archives on, this first call also
    // does the packing, so that request takes longer.
    if (m_offered.isEmpty())
        offer(seededRelease(m_server.baseUrl()));
    return m_offered;
}

void UpdateFeedRoute::offer(QJsonObject release)
{
    // sodium_init() returns 1 when the library is already initialised, so only a negative result
    // is a failure.
    if (!m_prefix.isEmpty() && m_key && sodium_init() >= 0) {
        const QString version = release.value(QStringLiteral("version")).toString();
        const qint64 build = release.value(QStringLiteral("build")).toInteger();
        m_archive = packInstall(m_prefix, version, build, &m_archiveError);
        if (!m_archive.isEmpty()) {
            QByteArray signature(crypto_sign_BYTES, '\0');
            // The signature covers the raw archive bytes, not the hash or the JSON, and is sent as
            // base64.
            crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                                 reinterpret_cast<const unsigned char *>(m_archive.constData()),
                                 quint64(m_archive.size()),
                                 reinterpret_cast<const unsigned char *>(m_key->secret.constData()));
            release[QStringLiteral("bytes")] = m_archive.size();
            release[QStringLiteral("sha256")] =
                QString::fromLatin1(QCryptographicHash::hash(m_archive, QCryptographicHash::Sha256).toHex());
            release[QStringLiteral("signature")] = QString::fromLatin1(signature.toBase64());
            m_archivePath = QUrl(release.value(QStringLiteral("url")).toString()).path();
        }
    }
    // Runs with or without an archive; without one, the release keeps the size and hash it came
    // with.
    m_offered = std::move(release);
}

QByteArray UpdateFeedRoute::archiveAt(const QString &path) const
{
    // Only the latest archive is kept: once 0.3.0 is offered, the path of 0.2.0 gives an empty
    // array and so a 404.
    return path == m_archivePath ? m_archive : QByteArray();
}

std::shared_ptr<UpdateFeedRoute> installUpdateFeedRoute(StandinServer &server)
{
    // Each handler holds a share of the route, which keeps it alive even when the caller drops the
    // returned pointer. The route refers to `server`, so the server must outlive it.
    auto route = std::make_shared<UpdateFeedRoute>(server);
    server.on("GET", QStringLiteral("/downloads/linux/appcast.json"), [route](const RecordedRequest &) {
        return Reply::json(QJsonObject{{QStringLiteral("latest"), route->current()}});
    });
    server.on("POST", QStringLiteral("/standin/appcast/newer"), [route](const RecordedRequest &) {
        // current() comes first so that there is a release to step from: with nothing offered yet,
        // the seeded build 2 is offered and then replaced by build 3.
        route->offer(newerRelease(route->current()));
        return Reply::json(route->offered());
    });
    server.onPrefix("GET", QStringLiteral("/downloads/linux/"), [route](const RecordedRequest &request) {
        // This does not call current(), so after serveArchivesOf() the archive is found only once
        // the feed, the download page or the "newer" request has caused it to be packed.
        const QByteArray archive = route->archiveAt(request.path);
        if (archive.isEmpty())
            return Reply::raw(404, "no archive here", "text/plain");
        return Reply::raw(200, archive, "application/gzip");
    });
    server.on("GET", QStringLiteral("/download"), [route](const RecordedRequest &) {
        const QJsonObject release = route->current();
        // Both values go into markup, the url inside a quoted attribute, so they are escaped.
        // Passing them to one arg() call fills both places in a single pass, so a percent sign in
        // the first is not taken for a placeholder.
        const QString version = release.value(QStringLiteral("version")).toString().toHtmlEscaped();
        const QString url = release.value(QStringLiteral("url")).toString().toHtmlEscaped();
        const QString page = QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>Download "
                                            "Velto</title></head><body><h1>Velto %1 for Linux</h1><p><a href=\"%2\">"
                                            "Download the archive</a>, unpack it in a folder of your own and run "
                                            "bin/velto.</p></body></html>")
                                 .arg(version, url);
        return Reply::raw(200, page.toUtf8(), "text/html; charset=utf-8");
    });
    return route;
}

void installUpdateFeed(StandinServer &server)
{
    installUpdateFeedRoute(server);
}

} // namespace Velto::Standin
