#include "Features/Capture/RecordingFiles.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>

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

bool RecordingFiles::writeMeta(const RecordingMeta &meta, const QString &folder)
{
    // QSaveFile would make the folder's file in a folder that is gone only
    // if the folder exists; check first so nothing is ever created.
    if (!QFileInfo(folder).isDir())
        return false;
    QSaveFile file(folder + QStringLiteral("/meta.json"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(meta.encode());
    return file.commit();
}

std::optional<RecordingMeta> RecordingFiles::readMeta(const QString &folder)
{
    QFile file(folder + QStringLiteral("/meta.json"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return RecordingMeta::decode(file.readAll());
}

QList<RecordingFiles::Entry> RecordingFiles::all(const QString &root)
{
    QList<Entry> out;
    const QDir dir(root);
    if (root.isEmpty() || !dir.exists())
        return out;
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : names) {
        const QString folder = dir.filePath(name);
        if (auto meta = readMeta(folder))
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
    if (ms < 3'600'000)
        return QString::asprintf("%02lld:%02lld", totalSeconds / 60, seconds);
    return QString::asprintf("%lld:%02lld:%02lld", hours, minutes, seconds);
}

QString RecordingFiles::newID(const QDateTime &now, const QUuid &uuid)
{
    const QString stamp = now.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss"));
    const QString hex = uuid.toString(QUuid::WithoutBraces).toLower().left(6);
    return stamp + QLatin1Char('-') + hex;
}

} // namespace Velto
