#include "Features/Update/LinuxUpdateInstaller.h"
#include "Features/Update/UpdateReceipt.h"

#include "Core/Async/Cancellation.h"

#include "Platform/Files/SerialExecutor.h"
#include "Platform/Http/HttpTransport.h"
#include "Platform/Update/ArchiveUnpack.h"
#include "Platform/Update/SignatureCheck.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <QtNetwork/QHostAddress>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Velto {

namespace {

using Failure = UpdateInstaller::Failure;

QString systemError(const QString &what, const QString &path)
{
    return what + QStringLiteral(" ") + path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

/// Removes the downloaded archive however the attempt ends.
struct ArchiveFile {
    QString path;
    ~ArchiveFile()
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};

/// A job's failure carried back from the worker (a future of a bare
/// exception_ptr can't be awaited).
struct JobOutcome {
    std::exception_ptr failure;
};

/// Runs `job` on `executor`; the task gives its failure back. Await it in a
/// statement of its own: GCC 12 destroys twice a temporary (such as the job's
/// closure) that shares a statement with co_await.
template <typename F>
QCoro::Task<JobOutcome> offThread(Platform::SerialExecutor &executor, F job)
{
    return Platform::awaited(executor.submit([job = std::move(job)]() -> JobOutcome {
        try {
            job();
            return {};
        } catch (...) {
            return {std::current_exception()};
        }
    }));
}

/// The identifier an `app.json` names; none when it names none.
std::optional<QString> idIn(const QJsonObject &info)
{
    const QJsonValue id = info.value(QStringLiteral("id"));
    return id.isString() ? std::optional<QString>(id.toString()) : std::nullopt;
}

void checkReplaceable(const QString &root)
{
    const QString parent = QFileInfo(root).absolutePath();
    if (::access(QFile::encodeName(parent).constData(), W_OK) != 0)
        throw Failure(QStringLiteral("Velto can't replace itself in ") + parent +
                      QStringLiteral(". Install Velto in a folder of your own, then try again."));
    struct statvfs fs {};
    const bool readOnly = ::statvfs(QFile::encodeName(root).constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY);
    const bool insideImage = qEnvironmentVariableIsSet("APPDIR") && !qEnvironmentVariableIsSet("APPIMAGE");
    if (readOnly || insideImage)
        throw Failure(QStringLiteral("Velto is running from a read-only disk. Install it in a folder of your own "
                                     "first, then update from there."));
}

/// Empties and removes the folder `name` inside the open folder `parent`
/// without following a single link: links inside are removed, never entered.
bool removeTree(int parent, const char *name)
{
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    while (const dirent *entry = ::readdir(dir)) {
        const char *child = entry->d_name;
        if (std::strcmp(child, ".") == 0 || std::strcmp(child, "..") == 0)
            continue;
        struct stat st {};
        if (::fstatat(fd, child, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode))
            ok = removeTree(fd, child) && ok;
        else
            ok = ::unlinkat(fd, child, 0) == 0 && ok;
    }
    ::closedir(dir);
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 && ok;
}

/// Makes the attempt's work folder afresh, mode 0700, clearing a stale
/// attempt's first. A link where the folder goes is refused, never
/// followed: clearing through it would empty the folder it points to.
void makePrivateFolder(const QString &path)
{
    const QFileInfo info(path);
    const QByteArray parentPath = QFile::encodeName(info.absolutePath());
    const QByteArray name = QFile::encodeName(info.fileName());
    const int parent = ::open(parentPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        throw std::runtime_error(
            systemError(QStringLiteral("Velto could not open the folder"), info.absolutePath()).toStdString());
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{parent};
    const Failure link(QStringLiteral("Velto found a link at ") + path +
                       QStringLiteral(" where it keeps its update files and left it alone. Remove that link, then "
                                      "try again."));
    struct stat st {};
    if (::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode))
            throw link;
        if (S_ISDIR(st.st_mode))
            removeTree(parent, name.constData()); // a stale attempt's; what stays makes mkdir fail below
        else
            ::unlinkat(parent, name.constData(), 0);
    }
    if (::mkdirat(parent, name.constData(), 0700) != 0)
        throw std::runtime_error(systemError(QStringLiteral("Velto could not make the folder"), path).toStdString());
    // Made by this call, so a folder of ours; anything else got there first.
    if (::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::getuid())
        throw link;
}

void verify(const QString &archive, const UpdateFeed::Release &release, const QList<QByteArray> &keys,
            const QString &host)
{
    QFile file(archive);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            (QStringLiteral("Velto could not read the download: ") + file.errorString()).toStdString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        throw std::runtime_error(
            (QStringLiteral("Velto could not read the download: ") + file.errorString()).toStdString());
    if (QString::fromLatin1(hash.result().toHex()) != release.sha256.toLower())
        throw Failure(QStringLiteral("The download does not match what ") + host +
                      QStringLiteral(" published. Nothing was installed. Try again."));
    // The digest says the file is the one the feed names; the signature says
    // the feed's file is ours. Both before a byte of it is unpacked.
    const Failure unsigned_(QStringLiteral("This build is not signed by Velto. Nothing was installed."));
    if (!release.signature)
        throw unsigned_;
    const auto decoded =
        QByteArray::fromBase64Encoding(release.signature->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw unsigned_;
    const qint64 size = file.size();
    uchar *mapped = size > 0 ? file.map(0, size) : nullptr;
    QByteArray whole;
    if (!mapped && size > 0) {
        file.seek(0);
        whole = file.readAll();
    }
    const QByteArrayView bytes = mapped ? QByteArrayView(mapped, size) : QByteArrayView(whole);
    const bool good = Platform::signedByOneOf(bytes, *decoded, keys);
    if (mapped)
        file.unmap(mapped);
    if (!good)
        throw unsigned_;
}

/// The first top-level folder of `unpacked` holding an `app.json`, checked
/// to be this app at the offered version, its executable made runnable.
QString newApp(const QString &unpacked, const UpdateFeed::Release &release, const std::optional<QString> &appId,
               const QString &host)
{
    const QStringList folders = QDir(unpacked).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    QString app;
    for (const QString &name : folders) {
        if (QFileInfo(unpacked + u'/' + name + QStringLiteral("/app.json")).isFile()) {
            app = unpacked + u'/' + name;
            break;
        }
    }
    const Failure none(QStringLiteral("The download did not contain Velto. Nothing was installed."));
    if (app.isEmpty())
        throw none;
    QFile info(app + QStringLiteral("/app.json"));
    const QByteArray bytes = info.open(QIODevice::ReadOnly) ? info.read(64 * 1024) : QByteArray();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    const Failure notThis(QStringLiteral("The download is not Velto. Nothing was installed."));
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw notThis;
    if (idIn(document.object()) != appId)
        throw notThis;
    const AppVersion found = AppVersion::current([bytes] { return std::optional<QByteArray>(bytes); });
    const AppVersion expected(release.version, release.build);
    if (found < expected || expected < found)
        throw Failure(host + QStringLiteral(" offered ") + expected.label() + QStringLiteral(" and sent ") +
                      found.label() + QStringLiteral(". Nothing was installed."));
    const QString executable = app + QStringLiteral("/bin/velto");
    if (!QFileInfo(executable).isFile() || QFileInfo(executable).isSymLink())
        throw none;
    // What the system's quarantine removal was: the new copy must run.
    QFile::setPermissions(executable, QFile::permissions(executable) | QFile::ExeOwner | QFile::ReadOwner |
                                          QFile::ExeGroup | QFile::ExeOther);
    return app;
}

QString stageScripts(const QString &root, const QString &work, const QString &host)
{
    const Failure missing(QStringLiteral("This copy of Velto cannot update itself. Download the latest Velto from ") +
                          host + u'.');
    QString installer;
    for (const QString &name : {QStringLiteral("install-update.sh"), QStringLiteral("reset-linux.sh")}) {
        // Always the running copy's own scripts, never the download's.
        const QString source = root + QStringLiteral("/share/velto/") + name;
        if (!QFileInfo(source).isFile())
            throw missing;
        const QString target = work + u'/' + name;
        QFile::remove(target);
        if (!QFile::copy(source, target))
            throw std::runtime_error(
                systemError(QStringLiteral("Velto could not copy the script"), source).toStdString());
        if (::chmod(QFile::encodeName(target).constData(), 0755) != 0)
            throw std::runtime_error(
                systemError(QStringLiteral("Velto could not make the script runnable:"), target).toStdString());
        if (name == QLatin1String("install-update.sh"))
            installer = target;
    }
    return installer;
}

} // namespace

LinuxUpdateInstaller::LinuxUpdateInstaller(Config config, Platform::HttpTransport *http, StartDetached start)
    : m_config(std::move(config)), m_http(http), m_start(std::move(start))
{
}

std::optional<QString> LinuxUpdateInstaller::cannotInstall() const
{
    if (m_config.installRoot.isEmpty())
        return QStringLiteral("This copy of Velto runs from a build folder, not an install, so it can't replace "
                              "itself.");
    if (m_config.publicKeys.isEmpty())
        return QStringLiteral("This copy of Velto was built without the key that proves an update comes from "
                              "Velto, so it can't install one.");
    // What an attempt would find first: a folder it may not write.
    try {
        checkReplaceable(m_config.installRoot);
    } catch (const Failure &) {
        return QStringLiteral("Velto is installed in a folder it can't change (") +
               QFileInfo(m_config.installRoot).absolutePath() + QStringLiteral("), so it can't replace itself.");
    }
    for (const char *name : {"install-update.sh", "reset-linux.sh"})
        if (!QFileInfo(m_config.installRoot + QStringLiteral("/share/velto/") + QLatin1String(name)).isFile())
            return QStringLiteral("This copy of Velto is missing its installer scripts, so it can't replace "
                                  "itself.");
    return std::nullopt;
}

std::optional<QString> LinuxUpdateInstaller::installedAppId(const QString &installRoot)
{
    QFile info(installRoot + QStringLiteral("/app.json"));
    if (!info.open(QIODevice::ReadOnly))
        return std::nullopt;
    return idIn(QJsonDocument::fromJson(info.read(64 * 1024)).object());
}

QString LinuxUpdateInstaller::runningInstallRoot()
{
    const QString root = QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).canonicalFilePath();
    return QFileInfo(root + QStringLiteral("/app.json")).isFile() ? root : QString();
}

std::optional<QString> LinuxUpdateInstaller::startDetachedProcess(const QString &program, const QStringList &arguments,
                                                                  const QStringList &environment)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &pair : environment) {
        const qsizetype eq = pair.indexOf(u'=');
        if (eq > 0)
            env.insert(pair.left(eq), pair.mid(eq + 1));
    }
    process.setProcessEnvironment(env);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // startDetached forks twice and gives the script a session of its own,
    // so it outlives this process and its terminal.
    if (!process.startDetached())
        return process.errorString();
    return std::nullopt;
}

QString LinuxUpdateInstaller::resetWord(bool runningIsSigned, std::optional<bool> resets, bool keepRecordings)
{
    if (runningIsSigned || resets == false)
        return QStringLiteral("none");
    return keepRecordings ? QStringLiteral("keep-recordings") : QStringLiteral("all");
}

std::optional<QString> LinuxUpdateInstaller::refusedDownload(const QUrl &url, const QString &host)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return std::nullopt;
    const QHostAddress address(url.host());
    const bool loopback = url.host() == u"localhost" || (!address.isNull() && address.isLoopback());
    if (scheme == u"http" && loopback)
        return std::nullopt;
    return host + QStringLiteral(" offered the update at an address that is not https (") + url.host() +
           QStringLiteral("), so Velto did not download it. Nothing was installed.");
}

QString LinuxUpdateInstaller::workFolder(const QString &installRoot, qint64 build)
{
    return QFileInfo(installRoot).absolutePath() + QStringLiteral("/.velto-update-") + QString::number(build);
}

namespace {

struct AttemptArgs {
    LinuxUpdateInstaller::Config config;
    UpdateFeed::Release release;
    bool keepRecordings = true;
    UpdateInstaller::Report report;
    UpdateInstaller::RecordingRuns recordingRuns;
    Platform::HttpTransport *http = nullptr;
    LinuxUpdateInstaller::StartDetached start;
};

QCoro::Task<JobOutcome> attemptBody(const AttemptArgs *args)
{
    // Every failure is handed back, none thrown here, and no await shares a
    // statement with a temporary that has a destructor: GCC 12 destroys such
    // a temporary twice.
    const LinuxUpdateInstaller::Config &config = args->config;
    const UpdateFeed::Release &release = args->release;
    const bool keepRecordings = args->keepRecordings;
    const UpdateInstaller::Report &report = args->report;
    const UpdateInstaller::RecordingRuns &recordingRuns = args->recordingRuns;
    const QString host = config.webHost;
    // A copy that carries no key, or runs from a build tree, never installs
    // what it can't check.
    if (config.publicKeys.isEmpty() || config.installRoot.isEmpty())
        co_return JobOutcome{std::make_exception_ptr(Failure(QStringLiteral("This copy of Velto cannot update itself. Download the latest Velto from ") +
                      host + u'.'))};
    // Never fetched in the clear from another computer.
    const std::optional<QString> plain = LinuxUpdateInstaller::refusedDownload(release.url, host);
    if (plain)
        co_return JobOutcome{std::make_exception_ptr(Failure(*plain))};
    Platform::SerialExecutor executor;
    const QString root = config.installRoot;
    const QString work = LinuxUpdateInstaller::workFolder(root, release.build);
    QCoro::Task<JobOutcome> step1 = offThread(executor, [root, work] {
        checkReplaceable(root);
        makePrivateFolder(work);
    });
    JobOutcome outcome = co_await std::move(step1);
    if (outcome.failure)
        co_return JobOutcome{outcome.failure};

    report({UpdateInstaller::Step::Kind::downloading, 0});
    ArchiveFile archive{work + QStringLiteral("/download-") + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                        QStringLiteral(".part")};
    Platform::HttpRequest request;
    request.url = release.url;
    request.timeout = std::chrono::seconds(60);
    request.deadline = std::nullopt;
    QFile file(archive.path);
    if (!file.open(QIODevice::WriteOnly))
        co_return JobOutcome{std::make_exception_ptr(std::runtime_error(
            (QStringLiteral("Velto could not save the download: ") + file.errorString()).toStdString()))};
    // The whole download has a deadline, however steadily a server drips.
    CancelSource overdue;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&overdue] { overdue.cancel(); });
    deadline.start(config.downloadDeadline);
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(config.downloadDeadline).count();
    const QString span = seconds >= 120 ? QString::number(seconds / 60) + QStringLiteral(" minutes")
                         : seconds == 1 ? QStringLiteral("1 second")
                                        : QString::number(seconds) + QStringLiteral(" seconds");
    const QString tooSlow = QStringLiteral("The download took longer than ") + span +
                            QStringLiteral(", so Velto stopped it. Nothing was installed. Try again on a faster "
                                           "connection.");
    // Each try holds one await and nothing else: what is thrown is
    // thrown outside them.
    std::unique_ptr<Platform::HttpStream> stream;
    std::optional<QString> stopped;
    std::optional<int> status;
    try {
        stream = co_await args->http->openStream(request, overdue.token());
    } catch (const Platform::TransportError &e) {
        // Something answered, but not in HTTP: that is status 0.
        if (e.notHttp())
            status = 0;
        else
            stopped = QStringLiteral("The download stopped: ") + e.description();
    } catch (const Cancelled &) {
        stopped = tooSlow;
    }
    if (stopped)
        co_return JobOutcome{std::make_exception_ptr(Failure(*stopped))};
    if (!status)
        status = stream->status();
    if (*status < 200 || *status > 299)
        co_return JobOutcome{std::make_exception_ptr(Failure(host + QStringLiteral(" answered ") + QString::number(*status) +
                      QStringLiteral(" for the download. Try again later.")))};
    // No more than the feed announced (or a sane ceiling when it announced
    // nothing): a server can't fill the disk before the digest fails.
    const qint64 limit = release.bytes > 0 ? release.bytes : LinuxUpdateInstaller::maxDownloadBytes;
    const QString tooLarge = QStringLiteral("The download was larger than ") + host +
                             QStringLiteral(" announced, so Velto stopped it. Nothing was installed.");
    const qint64 announced = stream->announcedLength();
    if (announced > limit)
        co_return JobOutcome{std::make_exception_ptr(Failure(tooLarge))};
    const qint64 total = announced > 0 ? announced : release.bytes;
    qint64 written = 0;
    // Declared out here, as every local a co_return can leave: GCC 12
    // destroys a nested scope's locals twice when one returns from it after
    // a suspension.
    std::optional<QByteArray> chunk;
    for (;;) {
        chunk.reset();
        try {
            chunk = co_await stream->read(overdue.token());
        } catch (const Platform::TransportError &e) {
            stopped = QStringLiteral("The download stopped: ") + e.description();
        } catch (const Cancelled &) {
            stopped = tooSlow;
        }
        if (stopped)
            co_return JobOutcome{std::make_exception_ptr(Failure(*stopped))};
        if (!chunk)
            break;
        if (chunk->size() > limit - written)
            co_return JobOutcome{std::make_exception_ptr(Failure(tooLarge))};
        if (file.write(*chunk) != chunk->size())
            co_return JobOutcome{std::make_exception_ptr(std::runtime_error(
                (QStringLiteral("Velto could not save the download: ") + file.errorString()).toStdString()))};
        written += chunk->size();
        if (total > 0)
            report({UpdateInstaller::Step::Kind::downloading, std::min(double(written) / double(total), 1.0)});
    }
    deadline.stop();
    if (!file.flush())
        co_return JobOutcome{std::make_exception_ptr(std::runtime_error(
            (QStringLiteral("Velto could not save the download: ") + file.errorString()).toStdString()))};

    report({UpdateInstaller::Step::Kind::verifying, 0});
    const QList<QByteArray> keys = config.publicKeys;
    const QString archivePath = archive.path;
    QCoro::Task<JobOutcome> step2 = offThread(executor, [archivePath, release, keys, host] { verify(archivePath, release, keys, host); });
    outcome = co_await std::move(step2);
    if (outcome.failure)
        co_return JobOutcome{outcome.failure};

    report({UpdateInstaller::Step::Kind::unpacking, 0});
    const QString unpacked = work + QStringLiteral("/new");
    auto app = std::make_shared<QString>();
    const std::optional<QString> appId = config.appId;
    QCoro::Task<JobOutcome> step3 = offThread(executor, [archivePath, unpacked, release, appId, host, app] {
        if (::mkdir(QFile::encodeName(unpacked).constData(), 0700) != 0)
            throw std::runtime_error(systemError(QStringLiteral("Velto could not make the folder"), unpacked).toStdString());
        try {
            Platform::unpackArchive(archivePath, unpacked);
        } catch (const Platform::UnpackError &e) {
            const QString why = e.message().trimmed();
            throw Failure(QStringLiteral("Velto could not unpack the update. ") +
                          (why.isEmpty() ? QStringLiteral("Try again.") : why));
        }
        *app = newApp(unpacked, release, appId, host);
    });
    outcome = co_await std::move(step3);
    if (outcome.failure)
        co_return JobOutcome{outcome.failure};

    report({UpdateInstaller::Step::Kind::restarting, 0});
    auto script = std::make_shared<QString>();
    QCoro::Task<JobOutcome> step4 = offThread(executor, [root, work, host, script] { *script = stageScripts(root, work, host); });
    outcome = co_await std::move(step4);
    if (outcome.failure)
        co_return JobOutcome{outcome.failure};

    // A recording may have begun during the download: the swap would cut it.
    if (recordingRuns && recordingRuns())
        co_return JobOutcome{std::make_exception_ptr(Failure(UpdateInstaller::notWhileRecording))};
    const QString reset = LinuxUpdateInstaller::resetWord(true, release.resets, keepRecordings);
    const QStringList arguments{*script,
                                QStringLiteral("--new"),
                                *app,
                                QStringLiteral("--target"),
                                root,
                                QStringLiteral("--pid"),
                                QString::number(config.pid),
                                QStringLiteral("--reset"),
                                reset,
                                QStringLiteral("--log"),
                                work + QStringLiteral("/install.log")};
    const QStringList environment{QStringLiteral("VELTO_DATA_DIR=") + config.dataDir,
                                  QStringLiteral("VELTO_UPDATE_RECEIPT=") + UpdateReceipt::file(config.dataDir)};
    const std::optional<QString> error = args->start(QStringLiteral("/bin/bash"), arguments, environment);
    if (error)
        co_return JobOutcome{std::make_exception_ptr(Failure(QStringLiteral("Velto could not start the installer: ") + *error))};
    co_return JobOutcome{};
}

QCoro::Task<> runAttempt(AttemptArgs *raw)
{
    // Only a plain pointer crosses into this frame (see attemptBody).
    const JobOutcome outcome = co_await attemptBody(raw);
    delete raw;
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
}

} // namespace

QCoro::Task<> LinuxUpdateInstaller::install(UpdateFeed::Release release, bool keepRecordings, Report report,
                                            RecordingRuns recordingRuns)
{
    return runAttempt(new AttemptArgs{m_config, std::move(release), keepRecordings, std::move(report),
                                      std::move(recordingRuns), m_http, m_start});
}

} // namespace Velto
