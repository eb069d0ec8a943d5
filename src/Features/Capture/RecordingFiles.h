#pragma once

#include "Platform/Paths.h"

#include <QtCore/QString>

namespace Velto {

/// Where recordings live and how their lengths are written.
class RecordingFiles {
public:
    /// The platform folders to work under; set once at start-up (tests set a
    /// temporary folder). Until then the user's own folders are used.
    static void setPaths(const Platform::Paths &paths);

    /// The recordings folder: "<data>/Recordings". Reading it creates nothing.
    static QString root();

    /// A duration in milliseconds as "mm:ss" below an hour and "h:mm:ss" from
    /// an hour on. A negative duration reads as zero.
    static QString clock(qint64 ms);
};

} // namespace Velto
