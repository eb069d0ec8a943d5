#pragma once

#include "Backend/APIClient.h"
#include "Core/Async/Tasks.h"
#include "Features/Update/UpdateFeed.h"
#include "Features/Update/UpdateInstaller.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace Velto {

class Settings;
namespace Platform {
class Clock;
class UserDefaults;
} // namespace Platform

/// The self-updater's state: the phase, the release on offer, the update
/// welcome, and the builds the user put off or already saw. It fetches the
/// update feed at start and then at most once an hour, and runs an
/// installation through the installer.
class UpdateStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(int phaseKind READ phaseKind NOTIFY phaseChanged)
    Q_PROPERTY(bool welcomeOpen READ welcomeOpen WRITE setWelcomeOpen NOTIFY welcomeOpenChanged)
    Q_PROPERTY(bool hasOffer READ hasOffer NOTIFY offeredChanged)
    /// The menu's update line; empty when there is none.
    Q_PROPERTY(QString menuLine READ menuLineText NOTIFY phaseChanged)
    Q_PROPERTY(QDateTime lastChecked READ lastChecked NOTIFY lastCheckedChanged)
public:
    struct Phase {
        enum class Kind { idle, checking, upToDate, available, downloading, verifying, unpacking, restarting, failed };
        Kind kind = Kind::idle;
        std::optional<UpdateFeed::Release> release; ///< available
        double fraction = 0;                        ///< downloading
        QString sentence;                           ///< failed

        static Phase idle() { return {}; }
        static Phase available(UpdateFeed::Release r) { return {Kind::available, std::move(r), 0, {}}; }
        static Phase downloading(double f) { return {Kind::downloading, std::nullopt, f, {}}; }
        static Phase failed(QString s) { return {Kind::failed, std::nullopt, 0, std::move(s)}; }
        static Phase of(Kind k) { return {k, std::nullopt, 0, {}}; }
        /// Downloading, verifying, unpacking or restarting.
        bool installing() const;
        bool operator==(const Phase &) const = default;
    };

    static inline const QString lastCheckedKey = QStringLiteral("updateLastChecked");
    static inline const QString dismissedKey = QStringLiteral("updateDismissedBuild");
    static inline const QString welcomedKey = QStringLiteral("updateWelcomedBuild");
    /// The schedule's tick, and the least time between automatic fetches.
    static constexpr std::chrono::seconds tick{300};
    static constexpr std::chrono::seconds checkEvery{3600};
    /// From a successful hand-over to asking the app to quit.
    static constexpr std::chrono::milliseconds quitAfter{700};
    /// An installation stopped, or a quit refused, because a recording runs.
    static inline const QString notWhileRecording = UpdateInstaller::notWhileRecording;

    struct Deps {
        Settings *settings = nullptr; ///< only autoUpdate is read
        Platform::UserDefaults *defaults = nullptr;
        Platform::Clock *clock = nullptr; ///< the schedule, lastChecked, the quit's delay
        /// A client without a token: the feed never carries the session.
        APIClient client;
        AppVersion::Source version = AppVersion::installedSource();
        UpdateInstaller *installer = nullptr;
        /// Whether a recording runs (asked before the hand-over).
        std::function<bool()> recordingRuns;
        /// The app's ordinary quit; false when it was refused.
        std::function<QCoro::Task<bool>()> quit;
    };

    /// The feed: GET on the web host, never with a token; `t` changes every
    /// 900 seconds so caches between us and the host keep it fresh.
    static Endpoint<UpdateFeed> feedEndpoint(const QDateTime &now);
    /// The user's sentence for a failed check or installation.
    QString message(const std::exception_ptr &error) const;

    /// Reads the three keys from the defaults; starts nothing.
    explicit UpdateStore(Deps deps, QObject *parent = nullptr);
    /// A store that never fetches (state only).
    UpdateStore(Settings *settings, Platform::UserDefaults *defaults, QObject *parent = nullptr);

    /// (Re)starts the schedule: a fetch at once when automatic updates are
    /// on, then every 300 s a fetch when one is due.
    void start();
    /// One fetch of the feed; `manual` when the user asked for it. Returns
    /// when the fetch is over.
    QCoro::Task<> check(bool manual);
    /// A check by hand, from a view or the menu.
    Q_INVOKABLE void checkNow();
    /// With a release available: installs it, then asks the app to quit.
    /// Nothing when this copy can't install itself.
    Q_INVOKABLE void install();
    /// Why this copy can never install an update by itself, in one
    /// sentence; none when it can try.
    std::optional<QString> cannotInstall() const;
    bool installsItself() const { return !cannotInstall(); }
    /// The web host's download page, for a copy that can't install itself.
    QUrl downloadPage() const;
    /// "Velto <version> is ready" for a copy that installs itself, else
    /// "Velto <version> is available".
    QString offerTitle(const UpdateFeed::Release &release) const;
    /// The app's quit, once it exists (it is made after the store).
    void setQuit(std::function<QCoro::Task<bool>()> quit) { m_deps.quit = std::move(quit); }

    QDateTime lastChecked() const { return m_lastChecked; }
    bool checkedOnce() const { return m_checkedOnce; }

    Phase phase() const { return m_phase; }
    int phaseKind() const { return int(m_phase.kind); }
    void setPhase(Phase phase);
    std::optional<UpdateFeed::Release> offered() const { return m_offered; }
    bool hasOffer() const { return m_offered.has_value(); }
    void setOffered(std::optional<UpdateFeed::Release> release);
    bool welcomeOpen() const { return m_welcomeOpen; }
    /// Closes the welcome, or opens it as the launch's check does (never
    /// over the first run: that waits for the home screen).
    void setWelcomeOpen(bool open);
    /// The open welcome was asked for (Update on the island, in the tray or
    /// the menu), and so shows wherever the user is, the first run included.
    bool welcomeAsked() const { return m_welcomeOpen && m_welcomeAsked; }
    qint64 dismissedBuild() const { return m_dismissedBuild; }
    qint64 welcomedBuild() const { return m_welcomedBuild; }

    /// The release to announce: the available one, unless its build was put
    /// off and it is not critical.
    std::optional<UpdateFeed::Release> pending() const;
    /// Closes the welcome; with a release on offer, records it as put off.
    Q_INVOKABLE void dismiss();
    /// With a release on offer: records it as seen and opens the welcome,
    /// as the user asked.
    Q_INVOKABLE void openWelcome();

    /// "Installing Velto, <progress>" while installing, else "Update to
    /// <version>" for a pending release ("Velto <version> is available"
    /// when this copy can't install it), else nothing.
    std::optional<QString> menuLine() const;
    QString menuLineText() const { return menuLine().value_or(QString()); }
    /// "42%" while downloading, "checking the download", "unpacking",
    /// "restarting", else empty.
    QString progressLabel() const;

signals:
    /// The phase changed, or a dismissal changed what is pending (and so
    /// the menu line).
    void phaseChanged();
    void offeredChanged();
    void welcomeOpenChanged();
    void lastCheckedChanged();

private:
    QCoro::Task<> checkIfDue();
    QCoro::Task<> run(UpdateFeed::Release release);
    void apply(UpdateInstaller::Step step);
    void remember(qint64 build);
    void showWelcome(bool asked);
    bool autoUpdate() const;

    Deps m_deps;
    Phase m_phase;
    QDateTime m_lastChecked;
    bool m_checkedOnce = false;
    /// Nothing was ever fetched on this computer: a first launch, with no
    /// earlier version to tell what changed since.
    bool m_firstRun = false;
    TaskHandle m_loop;
    std::optional<UpdateFeed::Release> m_offered;
    bool m_welcomeOpen = false;
    bool m_welcomeAsked = false;
    qint64 m_dismissedBuild = 0;
    qint64 m_welcomedBuild = 0;
};

} // namespace Velto
