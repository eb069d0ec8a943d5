#pragma once

#include "Platform/Paths.h"

#include <QtCore/QString>

namespace Velto {

/// Where recordings live, under the platform folders its owner is given
/// (the root object passes the app's; tests a temporary folder's), and how
/// their lengths are written.
class RecordingFiles {
public:
    explicit RecordingFiles(Platform::Paths paths) : m_paths(std::move(paths)) {}

    /// The recordings folder: "<data>/Recordings". Reading it creates nothing.
    QString root() const;

    /// A duration in milliseconds as "mm:ss" below an hour and "h:mm:ss" from
    /// an hour on. A negative duration reads as zero.
    static QString clock(qint64 ms);

private:
    Platform::Paths m_paths;
};

} // namespace Velto
