/*
 * Keeps recordings on disk as one folder each, and reads and writes the meta.json inside. Ids and
 * file names pass isPlainName() before they are joined to a path, and links are looked for with
 * lstat, because a name or folder could otherwise lead outside the root. Failures come back as
 * empty strings, nullopt or an error text, and all() leaves out what readMeta() refuses.
 */
#include "Features/Capture/RecordingFiles.h"

#include "Platform/Files/SaveFile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Velto {

RecordingFiles::RecordingFiles(const Platform::Paths &paths) : m_root(paths.dataDir + QStringLiteral("/Recordings")) {}

bool RecordingFiles::isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QString RecordingFiles::folderOf(const QString &id) const
{
    if (!isPlainName(id))
        return {};
    return m_root + QLatin1Char('/') + id;
}

bool RecordingFiles::writeMeta(const RecordingMeta &meta) const
{
    const QString folder = folderOf(meta.id);
    return !folder.isEmpty() && writeMeta(meta, folder);
}

// lstat looks at the link itself instead of its target. A path that does not exist gives false, so
// callers test for existence separately.
bool RecordingFiles::isLink(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::optional<QString> RecordingFiles::saveMeta(const RecordingMeta &meta, const QString &folder)
{
    // The save would make the file in a folder that is gone only if the
    // folder exists; check first so nothing is ever created.
    if (isLink(folder))
        return QStringLiteral("The recording's folder is a link.");
    // isDir() follows links, so it can't replace the link test above.
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("The recording's folder is gone.");
    return Platform::saveFile(folder + QStringLiteral("/meta.json"), meta.encode());
}

std::optional<RecordingMeta> RecordingFiles::readMeta(const QString &folder)
{
    if (isLink(folder))
        return std::nullopt;
    // Not through a link, and never blocking on a pipe named like the file.
    const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/meta.json")).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    struct stat st {};
    // The checks use the open descriptor, not the path, so the file examined is the one read even
    // if the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxMetaBytes
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    // Read no further than the cap, whatever the file grew to meanwhile.
    const QByteArray bytes = file.read(maxMetaBytes + 1);
    // The extra byte asked for shows an oversized file: 4194304 bytes are accepted, 4194305 are
    // refused.
    if (bytes.size() > maxMetaBytes || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return RecordingMeta::decode(bytes);
}

QString RecordingFiles::fileIn(const QString &folder, const QString &name)
{
    if (!isPlainName(name))
        return {};
    const QString path = folder + QLatin1Char('/') + name;
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return path;
}

QList<RecordingFiles::Entry> RecordingFiles::all(const QString &root)
{
    QList<Entry> out;
    const QDir dir(root);
    // An empty path would make QDir mean the current directory, so it is refused by itself.
    if (root.isEmpty() || !dir.exists())
        return out;
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : names) {
        const QString folder = dir.filePath(name);
        if (auto meta = readMeta(folder)) // links are refused there
            out.append(Entry{folder, std::move(*meta)});
    }
    return out;
}

QString RecordingFiles::clock(qint64 ms)
{
    const qint64 totalSeconds = qMax<qint64>(ms, 0) / 1000;
    const qint64 hours = totalSeconds / 3600;
    const qint64 minutes = (totalSeconds / 60) % 60;
    const qint64 seconds = totalSeconds % 60;
    // 3599999 ms gives "59:59" and 3600000 ms gives "1:00:00".
    if (ms < 3'600'000)
        return QString::asprintf("%02lld:%02lld", totalSeconds / 60, seconds);
    return QString::asprintf("%lld:%02lld:%02lld", hours, minutes, seconds);
}

QString RecordingFiles::newID(const QDateTime &now, const QUuid &uuid)
{
    const QString stamp = now.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss"));
    // The first six characters lie before the UUID's first hyphen, so they are hex digits only.
    // Ids from the same second sort by them, not by time.
    const QString hex = uuid.toString(QUuid::WithoutBraces).toLower().left(6);
    return stamp + QLatin1Char('-') + hex;
}

} // namespace Velto
