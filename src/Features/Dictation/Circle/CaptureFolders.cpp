/*
 * Deletes old capture folders under one root, first by age and then by total size. prune() does
 * the file-system work: it checks the root with safeRoot(), measures each subfolder and hands the
 * list to prunable(), which only decides. The current time is passed in, so the decision depends
 * on its arguments alone.
 */
#include "Features/Dictation/Circle/CaptureFolders.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace Velto::Circle::CaptureFolders {

namespace {

QString standardized(const QString &path)
{
    // Works on the text of the path without resolving links; "a/../b/" and "b" come out equal.
    return QDir::cleanPath(QDir(path).absolutePath());
}

qint64 directBytes(const QString &folder)
{
    qint64 total = 0;
    const auto entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &e : entries) {
        if (e.isFile() && !e.isSymLink())
            total += e.size();
    }
    return total;
}

} // namespace

QString root(const QString &dictationRoot)
{
    return dictationRoot + QStringLiteral("/Captures");
}

bool safeRoot(const QString &root)
{
    struct stat st {};
    // lstat reports a link itself, so a link to a folder fails the S_ISDIR test below; a missing
    // root ends here.
    if (::lstat(QFile::encodeName(root).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

QStringList prunable(const QList<Folder> &folders, const QDateTime &now, double maxAgeSeconds, qint64 maxBytes)
{
    QList<Folder> sorted = folders;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Folder &a, const Folder &b) {
        // An unreadable date is the distant past.
        if (!a.modified.isValid() || !b.modified.isValid())
            return !a.modified.isValid() && b.modified.isValid();
        return a.modified < b.modified;
    });
    QList<bool> doomed(sorted.size(), false);
    qint64 total = 0;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const Folder &f = sorted[i];
        const double age = f.modified.isValid() ? double(f.modified.msecsTo(now)) / 1000.0 : 1e300;
        // A folder exactly at the limit stays. Those doomed by age are left out of the total, so
        // they don't push newer ones out.
        if (age > maxAgeSeconds)
            doomed[i] = true;
        else
            total += f.bytes;
    }
    // With a limit of 500 and sizes 300, 300 and 100, oldest first, the total of 700 drops to 400
    // once the first is doomed, and the loop stops.
    for (qsizetype i = 0; i < sorted.size() && total > maxBytes; ++i) {
        if (doomed[i])
            continue;
        doomed[i] = true;
        total -= sorted[i].bytes;
    }
    QStringList out;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        if (doomed[i])
            out.append(sorted[i].path);
    }
    return out;
}

void prune(const QString &root, int maxAgeDays, qint64 maxBytes, const QDateTime &now,
           const std::optional<QString> &keep)
{
    if (!safeRoot(root))
        return;
    QList<Folder> folders;
    // Hidden entries are skipped; links are not followed out of the root.
    const auto entries = QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &e : entries) {
        if (e.isSymLink() || !e.isDir())
            continue;
        folders.append(Folder{e.absoluteFilePath(), e.lastModified(), directBytes(e.absoluteFilePath())});
    }
    const QString kept = keep ? standardized(*keep) : QString();
    for (const QString &path : prunable(folders, now, double(maxAgeDays) * 86400.0, maxBytes)) {
        if (keep && standardized(path) == kept)
            continue;
        // With an error code given, a failed deletion is not thrown, and the loop goes on to the
        // next folder.
        std::error_code error;
        // remove_all deletes links themselves, never what they point to.
        std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    }
}

} // namespace Velto::Circle::CaptureFolders
