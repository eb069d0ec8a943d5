/*
 * Queues log lines in memory and writes them to disk from one worker thread. A caller's line is
 * escaped and encoded on its own thread, then pushed under the mutex; run() takes lines out in
 * that order and hands them to append(), which rotates the file if needed. The queue and the two
 * flags are shared under the mutex, while the file is touched by the worker alone.
 */
#include "Platform/LogWriter.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>

namespace Velto::Platform {

// The worker starts in the initializer list, which works because m_thread is the last member
// declared: the mutex, conditions and queue it uses already exist.
LogWriter::LogWriter(QString filePath, qint64 limitBytes)
    : m_path(std::move(filePath)), m_limit(limitBytes), m_thread([this] { run(); })
{
}

LogWriter::~LogWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

QString LogWriter::rotatedPath(const QString &path)
{
    const QFileInfo info(path);
    // The last suffix stays at the end, so "/tmp/a.b.log" gives "/tmp/a.b.1.log".
    return info.path() + u'/' + info.completeBaseName() + QStringLiteral(".1.") + info.suffix();
}

namespace {
bool needsEscape(char16_t c)
{
    return (c < 0x20 && c != u'\t') || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f
           || (c >= 0x2028 && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}
} // namespace

QString LogWriter::oneLine(const QString &line)
{
    if (std::none_of(line.cbegin(), line.cend(), [](QChar c) { return needsEscape(c.unicode()); }))
        return line;
    QString out;
    out.reserve(line.size() + 8);
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        if (!needsEscape(u))
            out += c;
        else if (u == u'\n')
            out += QLatin1String("\\n");
        else if (u == u'\r')
            out += QLatin1String("\\r");
        else if (u < 0x100)
            out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
    }
    return out;
}

void LogWriter::write(const QString &line)
{
    QByteArray bytes = oneLine(line).toUtf8();
    bytes += '\n';
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(bytes));
    }
    m_wake.notify_one();
}

void LogWriter::flush()
{
    std::unique_lock lock(m_mutex);
    // An empty queue is not enough: run() takes a line out before writing it, and m_busy covers
    // that gap.
    m_drained.wait(lock, [this] { return m_queue.empty() && !m_busy; });
}

void LogWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        // The queue is looked at before m_stopping, so lines still waiting at destruction are
        // written before the thread ends.
        if (m_queue.empty()) {
            if (m_stopping)
                return;
            continue;
        }
        QByteArray bytes = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        // The lock is released during the disk work so that write() doesn't wait for it.
        lock.unlock();
        append(bytes);
        lock.lock();
        m_busy = false;
        if (m_queue.empty())
            m_drained.notify_all();
    }
}

void LogWriter::append(const QByteArray &bytes)
{
    // Failures are swallowed on purpose: a log must never break its caller.
    const QFileInfo info(m_path);
    QDir().mkpath(info.path());
    if (info.exists() && info.size() > m_limit) {
        const QString older = rotatedPath(m_path);
        // QFile::rename doesn't overwrite an existing file, so the older log has to go first.
        QFile::remove(older);
        QFile::rename(m_path, older);
    }
    QFile file(m_path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(bytes);
}

} // namespace Velto::Platform
