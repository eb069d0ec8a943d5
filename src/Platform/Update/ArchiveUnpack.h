#pragma once

#include <QtCore/QString>

#include <stdexcept>

namespace Velto::Platform {

/// An archive that could not be unpacked; `message` says why, in the
/// unpacker's words.
class UnpackError : public std::runtime_error {
public:
    explicit UnpackError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

/// The most one archive may unpack to.
struct UnpackLimits {
    /// Bytes of file contents, counted as each file's full length.
    qint64 maxBytes = qint64(1) << 30;
    /// Entries of every kind.
    qint64 maxEntries = 10'000;
};

/// Unpacks the tar (any compression) or zip archive read from the open file
/// `archiveFd` (from its start) into the open, empty folder `intoFd`, never
/// following a link on the way: every folder is opened from the one above
/// it, so a path that would be written through a link is refused. Refuses
/// any entry with an absolute path or a ".." piece, a link whose target lies
/// outside the folder, a link at the archive's top, anything but files,
/// folders and links, and more than `limits` allow; once all is written,
/// refuses a link that leads outside (or nowhere) when every link on its way
/// is followed. Modes are kept without group or other write and without
/// set-id bits. Throws UnpackError, and then leaves the folder empty.
void unpackArchive(int archiveFd, int intoFd, const UnpackLimits &limits = {});
/// The same for the archive at `archive` and the folder `into`.
void unpackArchive(const QString &archive, const QString &into, const UnpackLimits &limits = {});

/// Empties and removes the folder `name` inside the open folder `parent`
/// without following a single link: links inside are removed, never
/// entered. False when something stayed.
bool removeTreeAt(int parent, const char *name);
/// Removes everything inside the open folder `folder` the same way.
bool emptyFolderAt(int folder);

} // namespace Velto::Platform
