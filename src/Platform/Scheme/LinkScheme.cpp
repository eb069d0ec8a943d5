#include "Platform/Scheme/LinkScheme.h"

#include <QCoro/QCoroProcess>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

namespace Velto::Platform {

namespace {
const QString kMime = QStringLiteral("x-scheme-handler/velto");

QCoro::Task<std::optional<QByteArray>> runXdgMime(QStringList arguments)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (program.isEmpty())
        co_return std::nullopt;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start();
    const bool finished = co_await qCoro(process).waitForFinished(std::chrono::seconds(10));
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

QCoro::Task<std::optional<QString>> XdgLinkScheme::defaultHandler()
{
    QStringList arguments{QString::fromLatin1("query"), QString::fromLatin1("default"), kMime};
    const auto out = co_await runXdgMime(std::move(arguments));
    if (!out)
        co_return std::nullopt;
    const QString id = QString::fromUtf8(*out).trimmed();
    if (id.isEmpty())
        co_return std::nullopt;
    co_return id;
}

QCoro::Task<> XdgLinkScheme::makeDefaultHandler()
{
    QStringList arguments{QString::fromLatin1("default"), desktopId(), kMime};
    co_await runXdgMime(std::move(arguments));
}

} // namespace Velto::Platform
