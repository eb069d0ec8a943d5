#include "Platform/UrlOpener.h"

#include <QCoroProcess>
#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtGui/QDesktopServices>

namespace Velto::Platform {

namespace {
QString xdgOpen()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
}
} // namespace

std::optional<QUrl> UrlOpener::webAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QCoro::Task<bool> UrlOpener::openWeb(QUrl url)
{
    const std::optional<QUrl> web = webAddress(url.toString(QUrl::FullyEncoded));
    if (!web)
        co_return false;
    co_return co_await openChecked(*web);
}

bool DesktopUrlOpener::open(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

QCoro::Task<bool> DesktopUrlOpener::openChecked(QUrl url)
{
    const QString program = xdgOpen();
    if (program.isEmpty())
        co_return open(url);
    // Owned by the application: a browser xdg-open keeps in the foreground
    // may outlive this wait, and xdg-open must not be killed meanwhile.
    auto *process = new QProcess(QCoreApplication::instance());
    // Its messages name the page, with the sign-in's state: not for any log.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(program, QStringList{url.toString(QUrl::FullyEncoded)});
    if (!co_await qCoro(*process).waitForStarted()) {
        process->deleteLater();
        co_return false;
    }
    if (!co_await qCoro(*process).waitForFinished(kAnswerWait)) {
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        co_return true;
    }
    const bool opened = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    process->deleteLater();
    co_return opened;
}

} // namespace Velto::Platform
