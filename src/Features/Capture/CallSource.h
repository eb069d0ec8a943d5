#pragma once

#include "Models/Meetings/MeetingPlatform.h"
#include "Models/NoteSummary.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <mutex>
#include <optional>

namespace Velto {

struct RecordingMeta;

/// A meeting platform's note platform (unknown is mic).
NotePlatform notePlatform(MeetingPlatform platform);

/// What a note's icon tile shows: a platform, or an application's icon.
struct TileSource {
    enum class Kind { platform, app };
    Kind kind = Kind::platform;
    NotePlatform platform = NotePlatform::mic;
    QString appId; ///< for app

    static TileSource of(NotePlatform p) { return {Kind::platform, p, {}}; }
    static TileSource app(const QString &appId) { return {Kind::app, NotePlatform::mic, appId}; }
    bool operator==(const TileSource &) const = default;
};

/// Where a note's call was: from the service, the local recording's
/// metadata, or the title the meeting detector gave it.
namespace CallSource {

struct Source {
    NotePlatform platform = NotePlatform::mic;
    std::optional<QString> appId;
    bool operator==(const Source &) const = default;
};

/// Reads the titles the meeting detector makes: "Slack huddle", a
/// platform's display name and " call", "Call in " and a browser's name.
/// Only spaces and tabs at the ends are trimmed; everything else is exact.
std::optional<Source> fromTitle(const QString &title);
/// A recording's source: its platform, else its application (a known call
/// application's platform, else the application itself), else its title.
std::optional<Source> source(const RecordingMeta &meta);

/// Note id to source, filled from the recordings folder once per process
/// (the app makes the one) and kept current by the upload queue. Safe from any thread: the folder
/// is read under the lock, so a lookup during the fill waits for all of it.
class Index {
public:
    /// Empties the table and fills it from `root` (the launch task).
    void reload(const QString &root);
    /// The folder a lookup before reload() fills the table from.
    void setRoot(const QString &root);
    /// The source of `noteId`; fills the table first if it never was.
    std::optional<Source> known(const QString &noteId);
    /// Enters `meta`'s source for `noteId`, replacing any entry.
    void remember(const RecordingMeta &meta, const QString &noteId);
    bool isRead() const;
    /// How many times the folder was read (tests).
    int reads() const;

private:
    void load(); // lock held

    mutable std::mutex m_lock;
    QHash<QString, Source> m_byNote;
    QString m_root;
    bool m_read = false;
    int m_reads = 0;
};

/// The tile of a note: the service's platform when it names one, else what
/// this computer knows of the note's recording (in `index`, when given),
/// else its title, else mic.
TileSource tile(const QString &noteId, const std::optional<QString> &meetingPlatform,
                const std::optional<QString> &source, const std::optional<QString> &title, Index *index = nullptr);

} // namespace CallSource

} // namespace Velto
