#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace Velto::Circle {

/// Keeps the "Captures" folder bounded: folders older than a number of days
/// go, then the oldest until the rest fit a byte limit.
namespace CaptureFolders {

/// One capture folder as found.
struct Folder {
    QString path;
    QDateTime modified; ///< invalid (sorts as the oldest) when unreadable
    qint64 bytes = 0;   ///< sizes of its direct entries
    bool operator==(const Folder &) const = default;
};

/// The "Captures" folder inside the dictation folder.
QString root(const QString &dictationRoot);

/// Deletes what prunable() picks among the visible subfolders of `root`,
/// never `keep`. Never fails; every file-system error is passed over. A root
/// that is a symbolic link or not the user's own is left alone, since the
/// deletion is recursive and someone else could have chosen where it points.
void prune(const QString &root, int maxAgeDays, qint64 maxBytes, const QDateTime &now,
           const std::optional<QString> &keep = std::nullopt);

/// The folders to delete, oldest first.
QStringList prunable(const QList<Folder> &folders, const QDateTime &now, double maxAgeSeconds, qint64 maxBytes);

/// Whether `root` is a real folder owned by this user (not a link).
bool safeRoot(const QString &root);

constexpr int keepDays = 7;
constexpr qint64 maxBytes = 500LL * 1'048'576;

} // namespace CaptureFolders

} // namespace Velto::Circle
