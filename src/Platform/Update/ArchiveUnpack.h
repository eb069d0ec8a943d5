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

/// Unpacks the tar (any compression) or zip archive at `archive` into the
/// existing folder `into`, keeping file modes. Refuses, before writing it,
/// any entry with an absolute path, a ".." piece, a link whose target lies
/// outside `into`, a link at the archive's top, or one that would be written
/// through a link; once all is written, refuses a link that leads outside
/// `into` (or nowhere) when every link on its way is followed. Throws
/// UnpackError; what was written before a refusal stays in `into`.
void unpackArchive(const QString &archive, const QString &into);

} // namespace Velto::Platform
