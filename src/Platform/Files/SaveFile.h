#pragma once

// Every whole-file save of the app: the bytes go to a temporary file beside
// the target, and only once every byte is written, flushed and synced does
// it take the target's place. A save that fails anywhere (a full disk
// above all) leaves the older file as it was and says why.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <optional>

class QIODevice;

namespace Velto::Platform {

enum class FileAccess {
    usual,     ///< the process's umask decides, as for any new file
    ownerOnly, ///< 0600 from the first byte and after the rename
};

/// Replaces `path` with `bytes`. Returns the failure's description, nullopt
/// on success. The folder must exist.
std::optional<QString> saveFile(const QString &path, const QByteArray &bytes, FileAccess access = FileAccess::usual);

/// The same for contents written by `write` into the temporary file (an
/// image writer, say); `write` returns its failure's description or nullopt.
std::optional<QString> saveFile(const QString &path, const std::function<std::optional<QString>(QIODevice &)> &write,
                                FileAccess access = FileAccess::usual);

/// True when a description from saveFile() means there is no room: the file
/// system is full, the user's quota is used up, or the file may not grow.
bool isDiskFull(const QString &failure);

} // namespace Velto::Platform
