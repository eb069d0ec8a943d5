#pragma once

#include <QtCore/QString>

namespace Velto {

/// What the capture store tells its owner when a recording is saved: the
/// owner hands it on (to the upload queue, to the note-ready notice).
class RecordingSaved {
public:
    virtual ~RecordingSaved() = default;
    /// Called on the main thread with the id of a recording just saved.
    virtual void recordingSaved(const QString &id) = 0;
};

} // namespace Velto
