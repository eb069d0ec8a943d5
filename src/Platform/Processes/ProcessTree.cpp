#include "Platform/Processes/ProcessTree.h"

#include "Platform/Apps/AppAliases.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>

#include <unistd.h>

namespace Velto::Platform::Processes {

namespace {

QByteArray readSmall(const QString &path, qint64 max = 4096)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(max);
}

} // namespace

ProcessTree::ProcessTree(QString root, qint32 selfPid)
    : m_root(std::move(root)), m_self(selfPid > 0 ? selfPid : qint32(::getpid()))
{
}

std::optional<qint32> ProcessTree::parentFromStat(const QByteArray &stat)
{
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // After ") ": the state, then the parent.
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    if (fields.size() < 2)
        return std::nullopt;
    bool ok = false;
    const qint32 parent = fields[1].toInt(&ok);
    if (!ok || parent < 0)
        return std::nullopt;
    return parent;
}

QList<qint32> ProcessTree::pids() const
{
    QList<qint32> out;
    const QStringList entries = QDir(m_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint32 pid = entry.toInt(&ok);
        if (ok && pid > 0)
            out.push_back(pid);
    }
    std::sort(out.begin(), out.end());
    return out;
}

QHash<qint32, qint32> ProcessTree::parentMap() const
{
    QHash<qint32, qint32> map;
    for (qint32 pid : pids())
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

bool ProcessTree::cameraInUse() const
{
    for (qint32 pid : pids()) {
        QDir fds(m_root + u'/' + QString::number(pid) + QStringLiteral("/fd"));
        const QStringList entries = fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &fd : entries)
            if (QFileInfo(fds.filePath(fd)).symLinkTarget().startsWith(QLatin1String("/dev/video")))
                return true;
    }
    return false;
}

QList<RunningApp> ProcessTree::runningApps() const
{
    QList<RunningApp> out;
    QSet<QString> seen;
    for (qint32 pid : pids()) {
        const auto exe = executableName(pid);
        const auto comm = name(pid);
        QStringList identities;
        if (exe)
            identities << *exe;
        if (comm)
            identities << *comm;
        const auto id = Apps::bundleIdFor(identities);
        if (!id || seen.contains(*id))
            continue;
        seen.insert(*id);
        out.push_back(RunningApp{*id, comm.value_or(exe.value_or(*id)), pid});
    }
    return out;
}

} // namespace Velto::Platform::Processes
