#pragma once

// The process table as /proc shows it. The root folder is a parameter so
// tests read fixture trees laid out like /proc. Only this user's processes
// are read (the applications a meeting runs in, and our own children): on a
// busy computer the others are most of the table and none of the answer.

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

namespace Velto::Platform::Processes {

/// A running process whose identity the alias table knows.
struct RunningApp {
    QString appId; ///< the alias table's identifier
    QString name;  ///< its command name
    qint32 pid = 0;
    bool operator==(const RunningApp &) const = default;
};

class ProcessTree {
public:
    /// Reads `root` ("/proc" on a running system); `selfPid` is this
    /// process (getpid() when 0); `devices` is where video devices appear.
    explicit ProcessTree(QString root = QStringLiteral("/proc"), qint32 selfPid = 0,
                         QString devices = QStringLiteral("/dev"));

    qint32 selfPid() const { return m_self; }
    /// Every process of this user by its parent. Processes whose stat can't be
    /// read are left out; an unreadable table is empty.
    QHash<qint32, qint32> parentMap() const;
    /// The process ids of the table, ascending.
    QList<qint32> pids() const;
    /// The ids of this user's processes (owner of /proc/<pid>), ascending.
    QList<qint32> ownPids() const;
    struct Entry {
        qint32 pid = 0;
        quint64 folder = 0;
    };
    /// This user's processes with their folders' identity, ascending.
    QList<Entry> ownEntries() const;
    /// The kernel's command name (comm, at most 15 bytes); none when empty
    /// or unreadable.
    std::optional<QString> name(qint32 pid) const;
    /// The file name of the executable (/proc/<pid>/exe's target without
    /// " (deleted)"); none when it can't be read (another user's process).
    std::optional<QString> executableName(qint32 pid) const;
    /// Whether some process holds a video-capture device (/dev/video*) open.
    /// An approximation of "a camera runs": only processes whose fd folder
    /// this user may read are seen, and an app that opened a device without
    /// streaming counts too. Without any video device nothing is scanned.
    bool cameraInUse() const;
    /// Whether this computer has any video device, so that cameraInUse()
    /// would scan every process's descriptors.
    bool hasVideoDevice() const;
    /// Processes whose executable or command name the alias table maps to
    /// an identifier, one per identifier (the lowest pid: the application's
    /// first process, not its helpers). A process seen before is not read
    /// again: its /proc folder, the same file as before (inode and change
    /// time; a new process under a reused pid has a new one), needs no file
    /// opened. A folder that changed has its stat read, and its names only
    /// when the start time changed too.
    QList<RunningApp> runningApps() const;

    /// The parent of a "/proc/<pid>/stat" line; the command name in
    /// parentheses may itself hold spaces and parentheses, so the fields are
    /// read after the last ')'.
    static std::optional<qint32> parentFromStat(const QByteArray &stat);
    /// The start time (clock ticks after boot) of a stat line; none when the
    /// line is shorter.
    static std::optional<quint64> startFromStat(const QByteArray &stat);
    /// `pid` and every process whose ancestry reaches it within 64 steps;
    /// loops in `parents` end the walk.
    static QSet<qint32> descendants(const QHash<qint32, qint32> &parents, qint32 pid);

private:
    /// Seconds after its start during which a process's names are read again
    /// on every look (a launcher may still replace its program).
    static constexpr double kSettleSeconds = 3.0;
    struct Known {
        quint64 folder = 0; ///< the /proc/<pid> folder's inode and change time, hashed
        quint64 start = 0;
        std::optional<QString> exe;
        std::optional<QString> comm;
    };
    QString m_root;
    /// Names by pid, while the pid keeps its start time; one instance is
    /// used from one thread at a time.
    mutable QHash<qint32, Known> m_known;
    QString m_devices;
    qint32 m_self = 0;
};

} // namespace Velto::Platform::Processes
