#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace Velto {

/// An attached file read whole for its upload. Only a regular file is read,
/// and never past `limit` + 1 bytes: a FIFO or a device would block or
/// never end, and a file growing while read would fill memory. The type is
/// checked on the opened descriptor, so a file swapped after the check is
/// not read either. Blocking: call it off the main thread.
struct AttachmentFile {
    enum class Kind { read, unreadable, tooLarge };
    Kind kind = Kind::read;
    QByteArray bytes;

    static AttachmentFile read(const QString &path, qint64 limit);
};

} // namespace Velto
