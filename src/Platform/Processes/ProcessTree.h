#pragma once

// The process table as /proc shows it. The root folder is a parameter so
// tests read fixture trees laid out like /proc.

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

namespace Velto::Platform::Processes {

/// A running process whose identity the alias table knows.
struct RunningApp {
    QString bundleID; ///< the alias table's identifier
    QString name;     ///< its command name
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
    /// Every visible process by its parent. Processes whose stat can't be
    /// read are left out; an unreadable table is empty.
    QHash<qint32, qint32> parentMap() const;
    /// The process ids of the table, ascending.
    QList<qint32> pids() const;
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
    /// Processes whose executable or command name the alias table maps to
    /// an identifier, one per identifier (the lowest pid: the application's
    /// first process, not its helpers).
    QList<RunningApp> runningApps() const;

    /// The parent of a "/proc/<pid>/stat" line; the command name in
    /// parentheses may itself hold spaces and parentheses, so the fields are
    /// read after the last ')'.
    static std::optional<qint32> parentFromStat(const QByteArray &stat);
    /// `pid` and every process whose ancestry reaches it within 64 steps;
    /// loops in `parents` end the walk.
    static QSet<qint32> descendants(const QHash<qint32, qint32> &parents, qint32 pid);

private:
    QString m_root;
    QString m_devices;
    qint32 m_self = 0;
};

} // namespace Velto::Platform::Processes
