#pragma once

#include "Features/Capture/RecordingMeta.h"
#include "Platform/Paths.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUuid>

#include <optional>

namespace Velto {

/// The recordings folder ("<data>/Recordings", $XDG_DATA_HOME/Velto/Recordings
/// for the app; tests give a folder of their own), one folder per recording
/// named by its id, each with its pieces, "recording.m4a" and "meta.json".
class RecordingFiles {
public:
    explicit RecordingFiles(const Platform::Paths &paths);
    /// Recordings directly under `root` (tests, and owners given the root).
    explicit RecordingFiles(QString root) : m_root(std::move(root)) {}

    /// The recordings folder. Reading it creates nothing.
    QString root() const { return m_root; }
    /// The folder of recording `id`, or empty when `id` could name a place
    /// outside the recordings folder (empty, ".", "..", a path separator).
    QString folderOf(const QString &id) const;

    /// Writes `meta` into the folder its id names. An id that is not a plain
    /// folder name writes nothing.
    bool writeMeta(const RecordingMeta &meta) const;
    /// Replaces "<folder>/meta.json" atomically. Never creates the folder;
    /// a failure leaves the older file and is only reported by the result.
    static bool writeMeta(const RecordingMeta &meta, const QString &folder) { return !saveMeta(meta, folder); }
    /// The same, saying why it failed (nullopt: written). A folder that is a
    /// symbolic link is refused: it could lead anywhere.
    static std::optional<QString> saveMeta(const RecordingMeta &meta, const QString &folder);
    /// "<folder>/meta.json", when it reads and decodes. Neither the folder
    /// nor the file may be a symbolic link, and a file over maxMetaBytes is
    /// not read.
    static std::optional<RecordingMeta> readMeta(const QString &folder);
    /// Far above any recording's metadata (two hours of typed notes).
    static constexpr qint64 maxMetaBytes = 4 * 1024 * 1024;

    /// "<folder>/<name>" when `name` (read from metadata) is a plain file
    /// name and that file is a regular file, not a link; else empty.
    static QString fileIn(const QString &folder, const QString &name);
    /// True when `path` itself is a symbolic link (a dangling one too).
    static bool isLink(const QString &path);

    struct Entry {
        QString folder; ///< the folder listed, whatever the id inside says
        RecordingMeta meta;
    };
    /// Every folder of `root` (hidden ones and links left out) whose
    /// meta.json decodes, in the listing's order. A root that can't be
    /// listed gives none.
    static QList<Entry> all(const QString &root);

    /// A duration in milliseconds as "mm:ss" below an hour and "h:mm:ss"
    /// from an hour on. A negative duration reads as zero.
    static QString clock(qint64 ms);

    /// A new recording id: the UTC start "yyyy-MM-ddTHH-mm-ss", a hyphen and
    /// six lowercase hex digits of `uuid`; 26 characters that sort by time.
    static QString newID(const QDateTime &now, const QUuid &uuid = QUuid::createUuid());

    static bool isPlainName(const QString &name);

private:
    QString m_root;
};

} // namespace Velto
