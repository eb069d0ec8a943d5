#pragma once

#include <QtCore/QString>

namespace Velto {

/// What the upload center tells its owner when a recording becomes
/// uploaded: the owner hands the note on (the note-ready notice, the notes
/// list).
class UploadDone {
public:
    virtual ~UploadDone() = default;
    /// Called on the main thread with the note id of each recording that
    /// becomes uploaded while the process runs (never for the first list).
    virtual void uploaded(const QString &noteId) = 0;
};

} // namespace Velto
