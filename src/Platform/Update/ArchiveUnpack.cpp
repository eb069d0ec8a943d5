#include "Platform/Update/ArchiveUnpack.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace Velto::Platform {

namespace {

struct ReadCloser {
    void operator()(archive *a) const { archive_read_free(a); }
};
struct WriteCloser {
    void operator()(archive *a) const { archive_write_free(a); }
};

QString errorOf(archive *a, const QString &fallback)
{
    const char *text = archive_error_string(a);
    return text && *text ? QString::fromLocal8Bit(text) : fallback;
}

/// A relative path of plain pieces: not absolute, no "..".
bool staysInside(const QString &path)
{
    if (path.isEmpty() || path.startsWith(u'/'))
        return false;
    for (const QString &piece : path.split(u'/', Qt::SkipEmptyParts))
        if (piece == QLatin1String(".."))
            return false;
    return true;
}

/// A link at `entry` pointing at `target` resolves inside the unpack folder.
bool linkStaysInside(const QString &entry, const QString &target)
{
    if (target.isEmpty() || target.startsWith(u'/'))
        return false;
    QStringList resolved = entry.split(u'/', Qt::SkipEmptyParts);
    if (!resolved.isEmpty())
        resolved.removeLast(); // the link's own folder
    for (const QString &piece : target.split(u'/', Qt::SkipEmptyParts)) {
        if (piece == QLatin1String("."))
            continue;
        if (piece == QLatin1String("..")) {
            if (resolved.isEmpty())
                return false;
            resolved.removeLast();
        } else {
            resolved << piece;
        }
    }
    return true;
}

/// Whether the real path of `path`, every link on the way followed, lies in
/// `root` (itself a real path). A link that leads nowhere, or round in a
/// loop, does not.
bool resolvesInside(const QString &path, const QString &root)
{
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), resolved))
        return false;
    const QString real = QFile::decodeName(resolved);
    return real == root || real.startsWith(root + u'/');
}

/// Follows every link written under `root`, however many hops each takes:
/// targets that read as inside can still lead out through another link.
void checkLinksResolveInside(const QString &root)
{
    QStringList folders{root};
    while (!folders.isEmpty()) {
        const QString folder = folders.takeLast();
        const QStringList names =
            QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QString &name : names) {
            const QString path = folder + u'/' + name;
            struct stat st {};
            if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
                continue;
            if (S_ISLNK(st.st_mode)) {
                if (!resolvesInside(path, root))
                    throw UnpackError(QStringLiteral("The archive holds a link that leads outside its folder: ") +
                                      QDir(root).relativeFilePath(path));
            } else if (S_ISDIR(st.st_mode)) {
                folders << path;
            }
        }
    }
}

} // namespace

void unpackArchive(const QString &archivePath, const QString &into)
{
    // Resolved, so that refusing to write through links checks only the
    // archive's own ones.
    const QString root = QFileInfo(into).canonicalFilePath();
    if (root.isEmpty())
        throw UnpackError(QStringLiteral("The folder to unpack into is missing: ") + into);
    std::unique_ptr<archive, ReadCloser> in(archive_read_new());
    archive_read_support_filter_all(in.get());
    archive_read_support_format_tar(in.get());
    archive_read_support_format_zip(in.get());
    if (archive_read_open_filename(in.get(), QFile::encodeName(archivePath).constData(), 64 * 1024) != ARCHIVE_OK)
        throw UnpackError(errorOf(in.get(), QStringLiteral("The archive can't be read.")));

    std::unique_ptr<archive, WriteCloser> out(archive_write_disk_new());
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                                                  ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                  ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    archive_write_disk_set_standard_lookup(out.get());

    archive_entry *entry = nullptr;
    for (;;) {
        const int r = archive_read_next_header(in.get(), &entry);
        if (r == ARCHIVE_EOF)
            break;
        if (r < ARCHIVE_WARN)
            throw UnpackError(errorOf(in.get(), QStringLiteral("The archive is damaged.")));
        const char *rawName = archive_entry_pathname(entry);
        const QString name = rawName ? QString::fromUtf8(rawName) : QString();
        if (!staysInside(name))
            throw UnpackError(QStringLiteral("The archive holds a path outside its folder: ") + name);
        const char *hard = archive_entry_hardlink(entry);
        if (hard) {
            const QString target = QString::fromUtf8(hard);
            if (!staysInside(target))
                throw UnpackError(QStringLiteral("The archive holds a link outside its folder: ") + name);
            // The file it names may sit behind a link of the archive.
            if (QFileInfo::exists(root + u'/' + target) && !resolvesInside(root + u'/' + target, root))
                throw UnpackError(QStringLiteral("The archive holds a link that leads outside its folder: ") + name);
            archive_entry_copy_hardlink(entry, QFile::encodeName(root + u'/' + target).constData());
        }
        QStringList segments = name.split(u'/', Qt::SkipEmptyParts);
        segments.removeAll(QStringLiteral("."));
        if ((hard || archive_entry_filetype(entry) == AE_IFLNK) && segments.size() <= 1)
            throw UnpackError(QStringLiteral("The archive holds a link at its top: ") + name);
        if (archive_entry_filetype(entry) == AE_IFLNK) {
            const char *soft = archive_entry_symlink(entry);
            if (!soft || !linkStaysInside(name, QString::fromUtf8(soft)))
                throw UnpackError(QStringLiteral("The archive holds a link outside its folder: ") + name);
        }
        // Only regular files, folders and links: no devices or pipes.
        const auto type = archive_entry_filetype(entry);
        if (!hard && type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
            throw UnpackError(QStringLiteral("The archive holds something that is not a file: ") + name);
        archive_entry_copy_pathname(entry, QFile::encodeName(root + u'/' + name).constData());
        // The archive's own path was checked above; the one written is
        // absolute by construction, inside the resolved folder.
        if (archive_write_header(out.get(), entry) < ARCHIVE_WARN)
            throw UnpackError(errorOf(out.get(), QStringLiteral("A file of the archive could not be written.")));
        if (archive_entry_size(entry) > 0) {
            const void *block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            for (;;) {
                const int d = archive_read_data_block(in.get(), &block, &size, &offset);
                if (d == ARCHIVE_EOF)
                    break;
                if (d < ARCHIVE_WARN)
                    throw UnpackError(errorOf(in.get(), QStringLiteral("The archive is damaged.")));
                if (archive_write_data_block(out.get(), block, size, offset) < ARCHIVE_WARN)
                    throw UnpackError(errorOf(out.get(), QStringLiteral("A file of the archive could not be written.")));
            }
        }
        if (archive_write_finish_entry(out.get()) < ARCHIVE_WARN)
            throw UnpackError(errorOf(out.get(), QStringLiteral("A file of the archive could not be written.")));
    }
    if (archive_write_close(out.get()) != ARCHIVE_OK)
        throw UnpackError(errorOf(out.get(), QStringLiteral("A file of the archive could not be written.")));
    checkLinksResolveInside(root);
}

} // namespace Velto::Platform
