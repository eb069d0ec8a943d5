#pragma once

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QString>

#include <optional>

namespace Velto {

/// Where local recordings came from, by the note each one became.
class CallSource {
public:
    /// One recording's origin: the platform word of the notes list ("zoom",
    /// "mic" ...) and the application or browser that held the call.
    struct Source {
        QString platform;
        std::optional<QString> appBundleID;
        bool operator==(const Source &) const = default;
    };

    /// The process-wide table from note id to source, under its own lock.
    /// Safe from any thread. The disk is read without holding the lock, so a
    /// reload on a background thread never stalls readers on the main thread.
    class Index {
    public:
        static Index &shared();

        /// Reads the metadata of every recording under `root` that was
        /// uploaded as a note, then replaces the table and marks it read.
        /// `root` is kept for source()'s first read.
        void load(const QString &root);
        /// Empties the table and reads it again from `root` (the launch
        /// reload, given the recordings folder by the root object).
        void reload(const QString &root);

        bool isLoaded() const;
        /// The source of `noteId`; reads the table on first use once a
        /// folder is known, and finds nothing before.
        std::optional<Source> source(const QString &noteId);

    private:
        mutable QMutex m_lock;
        QHash<QString, Source> m_table;
        QString m_root;
        bool m_loaded = false;
    };

    /// The sources found in the recordings under `root`: each subfolder's
    /// "meta.json" with "upload.noteId", "platform" (default "mic") and
    /// "appBundleID". Unreadable folders are skipped.
    static QHash<QString, Source> scan(const QString &root);
};

} // namespace Velto
