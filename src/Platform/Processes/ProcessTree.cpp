#include "Platform/Processes/ProcessTree.h"

#include "Platform/Apps/AppAliases.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>

#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Velto::Platform::Processes {

namespace {

// Plain system calls: a tick reads a few hundred of these files, and Qt's
// file classes cost several times more per file.
QByteArray readSmall(const QString &path, qint64 max = 4096)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray bytes(max, Qt::Uninitialized);
    const ssize_t n = ::read(fd, bytes.data(), size_t(max));
    ::close(fd);
    if (n <= 0)
        return {};
    bytes.truncate(n);
    return bytes;
}

// Whether a folder of fd links holds one to a video device.
bool holdsVideo(const QByteArray &fdDir)
{
    DIR *dir = ::opendir(fdDir.constData());
    if (!dir)
        return false; // another user's process, or gone
    const int dirFd = ::dirfd(dir);
    bool found = false;
    char target[64];
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const ssize_t n = ::readlinkat(dirFd, entry->d_name, target, sizeof target - 1);
        if (n > 0) {
            target[n] = 0;
            if (std::strncmp(target, "/dev/video", 10) == 0) {
                found = true;
                break;
            }
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

ProcessTree::ProcessTree(QString root, qint32 selfPid, QString devices)
    : m_root(std::move(root)), m_devices(std::move(devices)), m_self(selfPid > 0 ? selfPid : qint32(::getpid()))
{
}

namespace {

// The fields after the command name's last ')', from the state on.
QList<QByteArray> statFields(const QByteArray &stat)
{
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    return stat.mid(close + 1).simplified().split(' ');
}

} // namespace

std::optional<qint32> ProcessTree::parentFromStat(const QByteArray &stat)
{
    // After ") ": the state, then the parent.
    const QList<QByteArray> fields = statFields(stat);
    if (fields.size() < 2)
        return std::nullopt;
    bool ok = false;
    const qint32 parent = fields[1].toInt(&ok);
    if (!ok || parent < 0)
        return std::nullopt;
    return parent;
}

std::optional<quint64> ProcessTree::startFromStat(const QByteArray &stat)
{
    // The 22nd field of the line, the 20th after the command name.
    const QList<QByteArray> fields = statFields(stat);
    if (fields.size() < 20)
        return std::nullopt;
    bool ok = false;
    const quint64 start = fields[19].toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return start;
}

QList<qint32> ProcessTree::pids() const
{
    QList<qint32> out;
    DIR *dir = ::opendir(QFile::encodeName(m_root).constData());
    if (!dir)
        return out;
    while (const dirent *entry = ::readdir(dir)) {
        bool ok = false;
        const qint32 pid = QByteArray::fromRawData(entry->d_name, qsizetype(std::strlen(entry->d_name))).toInt(&ok);
        if (ok && pid > 0)
            out.push_back(pid);
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end());
    return out;
}

QList<qint32> ProcessTree::ownPids() const
{
    QList<qint32> out;
    for (const Entry &entry : ownEntries())
        out.push_back(entry.pid);
    return out;
}

QList<ProcessTree::Entry> ProcessTree::ownEntries() const
{
    QList<Entry> out;
    DIR *dir = ::opendir(QFile::encodeName(m_root).constData());
    if (!dir)
        return out;
    const uid_t me = ::geteuid();
    const int dirFd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        bool ok = false;
        const qint32 pid = QByteArray::fromRawData(entry->d_name, qsizetype(std::strlen(entry->d_name))).toInt(&ok);
        struct stat info {};
        // The folder's owner is the process's; a stat needs no descriptor.
        if (ok && pid > 0 && ::fstatat(dirFd, entry->d_name, &info, 0) == 0 && info.st_uid == me) {
            const quint64 changed = quint64(info.st_ctim.tv_sec) * 1'000'000'000ull + quint64(info.st_ctim.tv_nsec);
            out.push_back(Entry{pid, quint64(info.st_ino) * 0x9E3779B97F4A7C15ull ^ changed});
        }
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end(), [](const Entry &a, const Entry &b) { return a.pid < b.pid; });
    return out;
}

QHash<qint32, qint32> ProcessTree::parentMap() const
{
    QHash<qint32, qint32> map;
    for (qint32 pid : ownPids())
        if (auto parent = parentFromStat(readSmall(m_root + u'/' + QString::number(pid) + QStringLiteral("/stat"))))
            map.insert(pid, *parent);
    return map;
}

QSet<qint32> ProcessTree::descendants(const QHash<qint32, qint32> &parents, qint32 pid)
{
    QSet<qint32> set{pid};
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        qint32 current = it.key();
        for (int step = 0; step < 64; ++step) {
            // Against the pid alone, not the growing set: what is found
            // must not depend on the table's order.
            if (current == pid) {
                set.insert(it.key());
                break;
            }
            const auto parent = parents.constFind(current);
            if (parent == parents.cend() || *parent <= 0 || *parent == current)
                break;
            current = *parent;
        }
    }
    return set;
}

std::optional<QString> ProcessTree::name(qint32 pid) const
{
    QByteArray comm = readSmall(m_root + u'/' + QString::number(pid) + QStringLiteral("/comm"), 256);
    if (comm.endsWith('\n'))
        comm.chop(1);
    if (comm.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(comm); // invalid sequences become U+FFFD
}

std::optional<QString> ProcessTree::executableName(qint32 pid) const
{
    QString target = QFileInfo(m_root + u'/' + QString::number(pid) + QStringLiteral("/exe")).symLinkTarget();
    if (target.isEmpty())
        return std::nullopt;
    if (target.endsWith(QLatin1String(" (deleted)")))
        target.chop(10);
    const QString file = target.mid(target.lastIndexOf(u'/') + 1);
    if (file.isEmpty())
        return std::nullopt;
    return file;
}

bool ProcessTree::hasVideoDevice() const
{
    bool anyDevice = false;
    if (DIR *dev = ::opendir(QFile::encodeName(m_devices).constData())) {
        while (const dirent *entry = ::readdir(dev))
            if (std::strncmp(entry->d_name, "video", 5) == 0) {
                anyDevice = true;
                break;
            }
        ::closedir(dev);
    }
    return anyDevice;
}

bool ProcessTree::cameraInUse() const
{
    // Scanning every process's descriptors is the dear part; a computer
    // without a video device is spared it.
    if (!hasVideoDevice())
        return false;
    const QByteArray root = QFile::encodeName(m_root);
    for (qint32 pid : ownPids())
        if (holdsVideo(root + '/' + QByteArray::number(pid) + "/fd"))
            return true;
    return false;
}

QList<RunningApp> ProcessTree::runningApps() const
{
    QList<RunningApp> out;
    QSet<QString> seen;
    QHash<qint32, Known> known;
    // A process keeps its folder and start time when it replaces its program
    // (a launcher script that execs the browser), so one that began moments
    // ago has its names read again until it has settled.
    const auto uptime = readSmall(m_root + QStringLiteral("/uptime"), 128).split(' ').value(0).toDouble();
    static const double ticksPerSecond = double(::sysconf(_SC_CLK_TCK));
    const auto young = [&](quint64 start) {
        return uptime > 0 && ticksPerSecond > 0 && uptime - double(start) / ticksPerSecond < kSettleSeconds;
    };
    for (const Entry &entry : ownEntries()) {
        const qint32 pid = entry.pid;
        const auto cached = m_known.constFind(pid);
        Known names;
        if (cached != m_known.cend() && cached->folder == entry.folder && young(cached->start)) {
            names = *cached;
            names.exe = executableName(pid);
            names.comm = name(pid);
        } else if (cached != m_known.cend() && cached->folder == entry.folder) {
            names = *cached;
        } else {
            const auto start = startFromStat(readSmall(m_root + u'/' + QString::number(pid) + QStringLiteral("/stat")));
            if (start && cached != m_known.cend() && cached->start == *start)
                names = *cached;
            else
                names = Known{0, start.value_or(0), executableName(pid), name(pid)};
            names.folder = entry.folder;
            if (!start)
                names.folder = 0; // unreadable: asked again next time
        }
        if (names.start != 0 || names.folder != 0)
            known.insert(pid, names);
        const auto &exe = names.exe;
        const auto &comm = names.comm;
        QStringList identities;
        if (exe)
            identities << *exe;
        if (comm)
            identities << *comm;
        const auto id = Apps::meetingIdFor(identities);
        if (!id || seen.contains(*id))
            continue;
        seen.insert(*id);
        out.push_back(RunningApp{*id, comm.value_or(exe.value_or(*id)), pid});
    }
    // Processes gone since are forgotten.
    m_known = std::move(known);
    return out;
}

} // namespace Velto::Platform::Processes
