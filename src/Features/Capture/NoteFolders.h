#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>

#include <mutex>
#include <optional>

namespace Velto {

namespace Platform {
class Clock;
}

/// Finds the local folder of the recording that became a note. The map of
/// note id to folder is read from the recordings folder at most once every
/// five seconds per root; the first folder listed for a note wins. Safe from
/// any thread: the lock is held for the whole call, reading included.
class NoteFolders {
public:
    explicit NoteFolders(const Platform::Clock &clock) : m_clock(clock) {}

    /// The folder under `root` of the recording that became `noteId`, when
    /// it still exists.
    std::optional<QString> folder(const QString &noteId, const QString &root);

    static constexpr qint64 freshMs = 5000;

private:
    const Platform::Clock &m_clock;
    std::mutex m_lock;
    QHash<QString, QString> m_map;
    std::optional<QString> m_root;
    std::optional<qint64> m_builtAt;
};

} // namespace Velto
