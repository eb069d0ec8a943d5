/*
 * Finds which desktop entry opens velto links and makes this app's entry the default. Both tasks
 * take one of two routes, chosen anew on each call: the xdg-mime program when it is allowed and
 * found, else a direct read or rewrite of mimeapps.list. On the first route the task is suspended
 * while the process runs; the second does its file work in place.
 */
#include "Platform/Scheme/LinkScheme.h"

#include "Platform/Files/SaveFile.h"

#include <QCoro/QCoroProcess>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

namespace Velto::Platform {

namespace {
const QString kMime = QStringLiteral("x-scheme-handler/velto");

const QString kSection = QStringLiteral("[Default Applications]");

QString xdgMime()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
}

// The value of `key` in the [Default Applications] section of a mimeapps.list.
std::optional<QString> readDefault(const QString &path, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    bool inSection = false;
    // Section headers switch the search on and off, so the same key under another header is
    // skipped. The first match wins, and "a.desktop;b.desktop;" yields a.desktop.
    for (const QString &raw : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'['))
            inSection = line == kSection;
        else if (inSection && line.startsWith(key + u'='))
            return line.mid(key.size() + 1).split(u';', Qt::SkipEmptyParts).value(0);
    }
    return std::nullopt;
}

// Sets `key` in the [Default Applications] section, keeping every other line.
bool writeDefault(const QString &path, const QString &key, const QString &value)
{
    QStringList lines;
    QFile current(path);
    if (current.open(QIODevice::ReadOnly | QIODevice::Text))
        lines = QString::fromUtf8(current.readAll()).split(u'\n');
    current.close();
    // Blank lines at the end go first, so an appended entry follows the last text line directly.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const QString entry = key + u'=' + value + u';';
    qsizetype section = -1;
    bool written = false;
    // With the section at index 0, another key at 1 and the next header at 2, the entry is
    // inserted at 2, still inside its section. A line that already sets the key is replaced where
    // it stands.
    for (qsizetype i = 0; i < lines.size() && !written; ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.startsWith(u'[')) {
            if (section >= 0) {
                lines.insert(i, entry);
                written = true;
            } else if (line == kSection) {
                section = i;
            }
        } else if (section >= 0 && line.startsWith(key + u'=')) {
            lines[i] = entry;
            written = true;
        }
    }
    // Either the section ran to the end of the file or there was none, so the entry belongs last.
    if (!written) {
        if (section < 0)
            lines << kSection;
        lines << entry;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    return !saveFile(path, (lines.join(u'\n') + u'\n').toUtf8());
}

// The arguments are taken by value, so the coroutine owns them across its suspension.
QCoro::Task<std::optional<QByteArray>> runXdgMime(QStringList arguments)
{
    const QString program = xdgMime();
    if (program.isEmpty())
        co_return std::nullopt;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start();
    const bool finished = co_await qCoro(process).waitForFinished(std::chrono::seconds(10));
    // A timeout, a crash and a non-zero exit all count as no answer. A process still running after
    // ten seconds is killed when `process` is destroyed.
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        co_return std::nullopt;
    co_return process.readAllStandardOutput();
}
} // namespace

QString XdgLinkScheme::desktopId() const
{
    return QStringLiteral("app.velto.Velto.desktop");
}

bool XdgLinkScheme::runningFromInstalledApp() const
{
    const QString entry = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopId());
    if (entry.isEmpty())
        return false;
    QFile file(entry);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.readAll().contains(kMime.toUtf8());
}

QString XdgLinkScheme::mimeappsPath() const
{
    const QString dir = m_configDir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                                              : m_configDir;
    return dir + QStringLiteral("/mimeapps.list");
}

QCoro::Task<std::optional<QString>> XdgLinkScheme::defaultHandler()
{
    if (!m_useXdgMime || xdgMime().isEmpty())
        co_return readDefault(mimeappsPath(), kMime);
    QStringList arguments{QString::fromLatin1("query"), QString::fromLatin1("default"), kMime};
    const auto out = co_await runXdgMime(std::move(arguments));
    if (!out)
        co_return std::nullopt;
    // The output ends in a newline; nothing left after trimming means no default is set.
    const QString id = QString::fromUtf8(*out).trimmed();
    if (id.isEmpty())
        co_return std::nullopt;
    co_return id;
}

QCoro::Task<> XdgLinkScheme::makeDefaultHandler()
{
    if (!m_useXdgMime || xdgMime().isEmpty()) {
        writeDefault(mimeappsPath(), kMime, desktopId());
        co_return;
    }
    QStringList arguments{QString::fromLatin1("default"), desktopId(), kMime};
    co_await runXdgMime(std::move(arguments));
}

} // namespace Velto::Platform
