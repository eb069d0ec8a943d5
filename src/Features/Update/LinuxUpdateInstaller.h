#pragma once

#include "Features/Update/UpdateInstaller.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QtCore/QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace Velto {

namespace Platform {
class HttpTransport;
}

/// Installs a release over a per-user install of Velto: a prefix holding
/// `app.json`, `bin/velto` and the scripts in `share/velto/`. It makes a
/// private work folder beside the prefix and works only through that
/// folder's descriptor: downloads the archive there, checks its digest and
/// then its Ed25519 signature against the keys this build carries, unpacks
/// it (bounded), checks that it holds this app at the offered version and
/// hands over to the prefix's own `install-update.sh` with the checked
/// copy's identity; the script swaps the prefix once this process has quit,
/// and only for that copy.
class LinuxUpdateInstaller final : public UpdateInstaller {
public:
    struct Config {
        /// The running copy's prefix; empty when it runs from a build tree.
        QString installRoot;
        /// The running copy's identifier, from its `app.json`.
        std::optional<QString> appId;
        /// Ed25519 public keys (32 bytes each); none: this copy can't update
        /// itself, whatever the feed says.
        QList<QByteArray> publicKeys;
        /// The web host's name, for the sentences.
        QString webHost;
        /// The app's data folder: the script writes the receipt there and
        /// resets it (handed over as VELTO_DATA_DIR).
        QString dataDir;
        qint64 pid = 0;
        /// The longest the whole download may take.
        std::chrono::milliseconds downloadDeadline{std::chrono::minutes(30)};
    };
    /// The most a download may be when the feed gives no size.
    static constexpr qint64 maxDownloadBytes = qint64(1) << 30;
    /// How many times the downloaded archive's size it may unpack to.
    static constexpr qint64 unpackRatio = 20;
    /// Starts `program` with `arguments` and `environment` ("NAME=value"
    /// added to this process's) in a session of its own, its output and
    /// errors appended to `outputFile` (the null device when empty), without
    /// waiting; an error text when it can't.
    using StartDetached =
        std::function<std::optional<QString>(const QString &program, const QStringList &arguments,
                                             const QStringList &environment, const QString &outputFile)>;

    LinuxUpdateInstaller(Config config, Platform::HttpTransport *http, StartDetached start);

    QCoro::Task<> install(UpdateFeed::Release release, bool keepRecordings, Report report,
                          RecordingRuns recordingRuns) override;
    std::optional<QString> cannotInstall() const override;

    /// The prefix of the running copy: the folder above the executable's
    /// when that holds an `app.json` (an install), else empty.
    static QString runningInstallRoot();
    /// The identifier the prefix's `app.json` names; none when it names none.
    static std::optional<QString> installedAppId(const QString &installRoot);
    /// The real hand-over: QProcess in a new session.
    static std::optional<QString> startDetachedProcess(const QString &program, const QStringList &arguments,
                                                       const QStringList &environment, const QString &outputFile);
    /// "none" unless a reset is asked: only an unsigned running copy asks,
    /// unless the release says `resets` false; then "keep-recordings" or "all".
    static QString resetWord(bool runningIsSigned, std::optional<bool> resets, bool keepRecordings);
    /// Why the archive at `url` is not downloaded: anything but https to a
    /// host, except plain http to this computer (the local stand-in). None:
    /// fine.
    static std::optional<QString> refusedDownload(const QUrl &url, const QString &host);
    /// The work folder of one attempt: beside the prefix, so the swap is a
    /// rename on one file system.
    static QString workFolder(const QString &installRoot, qint64 build);

private:
    Config m_config;
    Platform::HttpTransport *m_http;
    StartDetached m_start;
};

} // namespace Velto
