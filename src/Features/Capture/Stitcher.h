#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <stdexcept>

namespace Velto {

namespace Platform {
class AudioFiles;
}

/// Joins a recording's pieces into one file, "recording.m4a" beside them.
class Stitcher {
public:
    struct StitchError : std::runtime_error {
        enum class Kind { nothingToStitch, failed };
        explicit StitchError(Kind kind);
        QString text() const { return QString::fromUtf8(what()); }
        Kind kind;
    };

    static constexpr int blockFrames = 32768;

    /// Decodes `pieces` in order and encodes them again into
    /// "<folder>/recording.m4a" (replacing an older one) on a worker thread,
    /// and gives its path. A piece cut by a crash counts up to its last
    /// whole fragment: a read error after good audio ends it, and a piece
    /// with no fragment counts as empty. A piece that is not there, or an
    /// output that cannot be made or written, fails the join with the file
    /// error (a partial "recording.m4a" may stay; the pieces never change).
    /// Nothing to join at all throws StitchError nothingToStitch.
    static QCoro::Task<QString> stitch(QStringList pieces, QString folder, Platform::AudioFiles &files);
    /// The same body, on the calling thread.
    static QString stitchNow(const QStringList &pieces, const QString &folder, Platform::AudioFiles &files);
};

} // namespace Velto
