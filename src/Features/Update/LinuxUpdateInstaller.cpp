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
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace Velto {

namespace {

using Failure = UpdateInstaller::Failure;

QString systemError(const QString &what, const QString &path)
{
    return what + QStringLiteral(" ") + path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

/// An open descriptor, closed with the last holder.
struct OpenFd {
    int fd = -1;
    OpenFd() = default;
    explicit OpenFd(int f) : fd(f) {}
    OpenFd(const OpenFd &) = delete;
    OpenFd &operator=(const OpenFd &) = delete;
    ~OpenFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};
using SharedFd = std::shared_ptr<OpenFd>;

/// The downloaded archive, open, in the work folder's descriptor; removed
/// however the attempt ends.
struct ArchiveFile {
    SharedFd work;
    QByteArray name;
    SharedFd file = std::make_shared<OpenFd>();
    ~ArchiveFile()
    {
        if (file->fd >= 0)
            ::unlinkat(work->fd, name.constData(), 0);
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
        throw Failure(QStringLiteral("Velto can't replace itself in ") + parent
                      + QStringLiteral(". Install Velto in a folder of your own, then try again."));
    struct statvfs fs {};
    const bool readOnly = ::statvfs(QFile::encodeName(root).constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY);
    const bool insideImage = qEnvironmentVariableIsSet("APPDIR") && !qEnvironmentVariableIsSet("APPIMAGE");
    if (readOnly || insideImage)
        throw Failure(QStringLiteral("Velto is running from a read-only disk. Install it in a folder of your own "
                                     "first, then update from there."));
}

/// Makes the attempt's work folder afresh, mode 0700, clearing a stale
/// attempt's first, and opens it: every later step works through this
/// descriptor, never the folder's name, so a folder put in its place later
/// is never used. A link where the folder goes is refused, never followed:
/// clearing through it would empty the folder it points to.
SharedFd makePrivateFolder(const QString &path)
{
    const QFileInfo info(path);
    const QByteArray parentPath = QFile::encodeName(info.absolutePath());
    const QByteArray name = QFile::encodeName(info.fileName());
    const OpenFd parent(::open(parentPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.fd < 0)
        throw std::runtime_error(
            systemError(QStringLiteral("Velto could not open the folder"), info.absolutePath()).toStdString());
    const Failure link(QStringLiteral("Velto found a link at ") + path
                       + QStringLiteral(" where it keeps its update files and left it alone. Remove that link, then "
                                        "try again."));
    struct stat st {};
    if (::fstatat(parent.fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode))
            throw link;
        if (S_ISDIR(st.st_mode))
            Platform::removeTreeAt(parent.fd, name.constData()); // a stale attempt's; what stays makes mkdir fail below
        else
            ::unlinkat(parent.fd, name.constData(), 0);
    }
    if (::mkdirat(parent.fd, name.constData(), 0700) != 0)
        throw std::runtime_error(systemError(QStringLiteral("Velto could not make the folder"), path).toStdString());
    auto work = std::make_shared<OpenFd>(
        ::openat(parent.fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // Made by this call, so a folder of ours; anything else got there first.
    if (work->fd < 0 || ::fstat(work->fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw link;
    ::fchmod(work->fd, 0700);
    return work;
}

void verify(int archive, const UpdateFeed::Release &release, const QList<QByteArray> &keys, const QString &host)
{
    const auto unreadable = [] {
        return std::runtime_error(
            (QStringLiteral("Velto could not read the download: ") + QString::fromLocal8Bit(std::strerror(errno)))
                .toStdString());
    };
    struct stat st {};
    if (::fstat(archive, &st) != 0)
        throw unreadable();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(archive, buffer.data(), size_t(buffer.size()), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw unreadable();
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), n));
        at += n;
    }
    if (QString::fromLatin1(hash.result().toHex()) != release.sha256.toLower())
        throw Failure(QStringLiteral("The download does not match what ") + host
                      + QStringLiteral(" published. Nothing was installed. Try again."));
    // The digest says the file is the one the feed names; the signature says
    // the feed's file is ours. Both before a byte of it is unpacked.
    const Failure unsigned_(QStringLiteral("This build is not signed by Velto. Nothing was installed."));
    if (!release.signature)
        throw unsigned_;
    const auto decoded =
        QByteArray::fromBase64Encoding(release.signature->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw unsigned_;
    const size_t size = size_t(st.st_size);
    void *mapped = size > 0 ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, archive, 0) : nullptr;
    if (mapped == MAP_FAILED)
        throw unreadable();
    const bool good =
        Platform::signedByOneOf(QByteArrayView(static_cast<const char *>(mapped), qsizetype(size)), *decoded, keys);
    if (mapped)
        ::munmap(mapped, size);
    if (!good)
        throw unsigned_;
}

/// The checked copy: its folder's name in the unpack folder and its
/// identity there (device and inode), which the script checks before and
/// after it moves the copy in.
struct CheckedApp {
    QString name;
    QString identity;
};

/// Reads up to `limit` bytes of the regular file `name` in `folder`; none
/// when it is no such file.
std::optional<QByteArray> readFileAt(int folder, const char *name, qint64 limit)
{
    const OpenFd file(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    QByteArray bytes(qsizetype(std::min<qint64>(st.st_size, limit)), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

/// The first top-level folder of the open unpack folder holding an
/// `app.json`, checked to be this app at the offered version, its
/// executable made runnable.
CheckedApp newApp(int unpacked, const UpdateFeed::Release &release, const std::optional<QString> &appId,
                  const QString &host)
{
    QList<QByteArray> folders;
    {
        const int listed = ::openat(unpacked, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR *dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
        if (!dir && listed >= 0)
            ::close(listed);
        while (const dirent *entry = dir ? ::readdir(dir) : nullptr)
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                folders << QByteArray(entry->d_name);
        if (dir)
            ::closedir(dir);
    }
    std::sort(folders.begin(), folders.end());
    const Failure none(QStringLiteral("The download did not contain Velto. Nothing was installed."));
    std::shared_ptr<OpenFd> app;
    QByteArray appName;
    std::optional<QByteArray> bytes;
    for (const QByteArray &name : folders) {
        auto folder = std::make_shared<OpenFd>(
            ::openat(unpacked, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder->fd < 0)
            continue;
        bytes = readFileAt(folder->fd, "app.json", 64 * 1024);
        if (bytes) {
            app = folder;
            appName = name;
            break;
        }
    }
    if (!app)
        throw none;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    const Failure notThis(QStringLiteral("The download is not Velto. Nothing was installed."));
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw notThis;
    if (idIn(document.object()) != appId)
        throw notThis;
    const QByteArray info = *bytes;
    const AppVersion found = AppVersion::current([info] { return std::optional<QByteArray>(info); });
    const AppVersion expected(release.version, release.build);
    if (found < expected || expected < found)
        throw Failure(host + QStringLiteral(" offered ") + expected.label() + QStringLiteral(" and sent ")
                      + found.label() + QStringLiteral(". Nothing was installed."));
    const OpenFd bin(::openat(app->fd, "bin", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const OpenFd executable(bin.fd < 0 ? -1 : ::openat(bin.fd, "velto", O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (executable.fd < 0 || ::fstat(executable.fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw none;
    // What the system's quarantine removal was: the new copy must run.
    ::fchmod(executable.fd, (st.st_mode & 0755) | 0511);
    if (::fstat(app->fd, &st) != 0)
        throw none;
    return {QFile::decodeName(appName),
            QString::number(quint64(st.st_dev)) + u':' + QString::number(quint64(st.st_ino))};
}

/// Fails unless the running copy has both its scripts: the hand-over runs
/// the running copy's own, never the download's.
void checkScripts(const QString &root, const QString &host)
{
    for (const char *name : {"install-update.sh", "reset-linux.sh"})
        if (!QFileInfo(root + QStringLiteral("/share/velto/") + QLatin1String(name)).isFile())
            throw Failure(QStringLiteral("This copy of Velto cannot update itself. Download the latest Velto from ")
                          + host + u'.');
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
        return QStringLiteral("Velto is installed in a folder it can't change (")
               + QFileInfo(m_config.installRoot).absolutePath() + QStringLiteral("), so it can't replace itself.");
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
                                                                  const QStringList &environment,
                                                                  const QString &outputFile)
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
    // Opened here, before the fork: a descriptor's /proc/self/fd path names
    // this process's open file.
    const QString output = outputFile.isEmpty() ? QProcess::nullDevice() : outputFile;
    process.setStandardOutputFile(output, QIODevice::Append);
    process.setStandardErrorFile(output, QIODevice::Append);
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
    if ((scheme == u"https" || scheme == u"http") && url.host().isEmpty())
        return host
               + QStringLiteral(" offered the update at an address without a host, so Velto did not download "
                                "it. Nothing was installed.");
    if (scheme == u"https")
        return std::nullopt;
    const QHostAddress address(url.host());
    const bool loopback = url.host() == u"localhost" || (!address.isNull() && address.isLoopback());
    if (scheme == u"http" && loopback)
        return std::nullopt;
    return host + QStringLiteral(" offered the update at an address that is not https (") + url.host()
           + QStringLiteral("), so Velto did not download it. Nothing was installed.");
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
        co_return JobOutcome{std::make_exception_ptr(Failure(
            QStringLiteral("This copy of Velto cannot update itself. Download the latest Velto from ") + host + u'.'))};
    // Never fetched in the clear from another computer.
    const std::optional<QString> plain = LinuxUpdateInstaller::refusedDownload(release.url, host);
    if (plain)
        co_return JobOutcome{std::make_exception_ptr(Failure(*plain))};
    Platform::SerialExecutor executor;
    const QString root = config.installRoot;
    const QString work = LinuxUpdateInstaller::workFolder(root, release.build);
    auto workFd = std::make_shared<SharedFd>();
    QCoro::Task<JobOutcome> step1 = offThread(executor, [root, work, workFd] {
        checkReplaceable(root);
        *workFd = makePrivateFolder(work);
    });
    JobOutcome outcome = co_await std::move(step1);
    if (outcome.failure)
        co_return JobOutcome{outcome.failure};
    const SharedFd folder = *workFd;

    report({UpdateInstaller::Step::Kind::downloading, 0});
    ArchiveFile archive{folder, "download-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + ".part"};
    Platform::HttpRequest request;
    request.url = release.url;
    request.timeout = std::chrono::seconds(60);
    request.deadline = std::nullopt;
    archive.file->fd =
        ::openat(folder->fd, archive.name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    QFile file;
    if (archive.file->fd < 0 || !file.open(archive.file->fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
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
    const QString tooSlow = QStringLiteral("The download took longer than ") + span
                            + QStringLiteral(", so Velto stopped it. Nothing was installed. Try again on a faster "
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
        co_return JobOutcome{
            std::make_exception_ptr(Failure(host + QStringLiteral(" answered ") + QString::number(*status)
                                            + QStringLiteral(" for the download. Try again later.")))};
    // No more than the feed announced (or a sane ceiling when it announced
    // nothing): a server can't fill the disk before the digest fails.
    const qint64 limit = release.bytes > 0 ? release.bytes : LinuxUpdateInstaller::maxDownloadBytes;
    const QString tooLarge = QStringLiteral("The download was larger than ") + host
                             + QStringLiteral(" announced, so Velto stopped it. Nothing was installed.");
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
    const SharedFd archiveFd = archive.file;
    QCoro::Task<JobOutcome> step2 =
        offThread(executor, [archiveFd, release, keys, host] { verify(archiveFd->fd, release, keys, host); });
    outcome = co_await std::move(step2);
    if (outcome.failure)
        co_return JobOutcome{outcome.failure};

    report({UpdateInstaller::Step::Kind::unpacking, 0});
    auto app = std::make_shared<CheckedApp>();
    const std::optional<QString> appId = config.appId;
    QCoro::Task<JobOutcome> step3 = offThread(executor, [folder, archiveFd, release, appId, host, app] {
        if (::mkdirat(folder->fd, "new", 0700) != 0)
            throw std::runtime_error(
                systemError(QStringLiteral("Velto could not make the folder"), QStringLiteral("new")).toStdString());
        try {
            const OpenFd unpacked(::openat(folder->fd, "new", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (unpacked.fd < 0)
                throw std::runtime_error(
                    systemError(QStringLiteral("Velto could not open the folder"), QStringLiteral("new"))
                        .toStdString());
            struct stat st {};
            ::fstat(archiveFd->fd, &st);
            // A generous multiple of what was downloaded (and checked): far
            // more than a real build unpacks to, far less than a bomb.
            Platform::UnpackLimits limits;
            limits.maxBytes = std::max<qint64>(qint64(st.st_size) * LinuxUpdateInstaller::unpackRatio, 1);
            try {
                Platform::unpackArchive(archiveFd->fd, unpacked.fd, limits);
            } catch (const Platform::UnpackError &e) {
                const QString why = e.message().trimmed();
                throw Failure(QStringLiteral("Velto could not unpack the update. ")
                              + (why.isEmpty() ? QStringLiteral("Try again.") : why));
            }
            *app = newApp(unpacked.fd, release, appId, host);
        } catch (...) {
            // Nothing of a refused archive stays in the work folder.
            Platform::removeTreeAt(folder->fd, "new");
            throw;
        }
    });
    outcome = co_await std::move(step3);
    if (outcome.failure)
        co_return JobOutcome{outcome.failure};

    report({UpdateInstaller::Step::Kind::restarting, 0});
    try {
        checkScripts(root, host);
    } catch (const Failure &) {
        outcome.failure = std::current_exception();
    }
    if (outcome.failure)
        co_return JobOutcome{outcome.failure};

    // A recording may have begun during the download: the swap would cut it.
    if (recordingRuns && recordingRuns())
        co_return JobOutcome{std::make_exception_ptr(Failure(UpdateInstaller::notWhileRecording))};
    const QString reset = LinuxUpdateInstaller::resetWord(true, release.resets, keepRecordings);
    // The running copy's own script, run from its prefix; it is handed the
    // checked copy's identity and installs nothing else.
    const QStringList arguments{root + QStringLiteral("/share/velto/install-update.sh"),
                                QStringLiteral("--new"),
                                work + QStringLiteral("/new/") + app->name,
                                QStringLiteral("--target"),
                                root,
                                QStringLiteral("--pid"),
                                QString::number(config.pid),
                                QStringLiteral("--reset"),
                                reset,
                                QStringLiteral("--identity"),
                                app->identity};
    const QStringList environment{QStringLiteral("VELTO_DATA_DIR=") + config.dataDir,
                                  QStringLiteral("VELTO_UPDATE_RECEIPT=") + UpdateReceipt::file(config.dataDir)};
    // The script logs to its output: the log made here, in the work folder
    // this attempt holds open, reached through that descriptor.
    const OpenFd log(::openat(folder->fd, "install.log", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (log.fd < 0)
        co_return JobOutcome{std::make_exception_ptr(std::runtime_error(
            systemError(QStringLiteral("Velto could not make the log"), work + QStringLiteral("/install.log"))
                .toStdString()))};
    const std::optional<QString> error = args->start(QStringLiteral("/bin/bash"), arguments, environment,
                                                     QStringLiteral("/proc/self/fd/") + QString::number(log.fd));
    if (error)
        co_return JobOutcome{
            std::make_exception_ptr(Failure(QStringLiteral("Velto could not start the installer: ") + *error))};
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
