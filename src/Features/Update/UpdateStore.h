#pragma once

#include "Features/Update/UpdateFeed.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

namespace Velto {

class Settings;
namespace Platform {
class UserDefaults;
}

/// The self-updater's state: the phase, the release on offer, the update
/// welcome, and the builds the user put off or already saw.
///
/// This build does not fetch the update feed: start() arms no check, so the
/// phase stays idle and nothing is offered until something sets them.
class UpdateStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(int phaseKind READ phaseKind NOTIFY phaseChanged)
    Q_PROPERTY(bool welcomeOpen READ welcomeOpen WRITE setWelcomeOpen NOTIFY welcomeOpenChanged)
    Q_PROPERTY(bool hasOffer READ hasOffer NOTIFY offeredChanged)
    /// The menu's update line; empty when there is none.
    Q_PROPERTY(QString menuLine READ menuLineText NOTIFY phaseChanged)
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

    static inline const QString dismissedKey = QStringLiteral("updateDismissedBuild");
    static inline const QString welcomedKey = QStringLiteral("updateWelcomedBuild");

    /// Reads the dismissed and welcomed builds from `defaults`.
    UpdateStore(Settings *settings, Platform::UserDefaults *defaults, QObject *parent = nullptr);

    /// Starts the check schedule. No feed is fetched in this build.
    void start();

    Phase phase() const { return m_phase; }
    int phaseKind() const { return int(m_phase.kind); }
    void setPhase(Phase phase);
    std::optional<UpdateFeed::Release> offered() const { return m_offered; }
    bool hasOffer() const { return m_offered.has_value(); }
    void setOffered(std::optional<UpdateFeed::Release> release);
    bool welcomeOpen() const { return m_welcomeOpen; }
    void setWelcomeOpen(bool open);
    qint64 dismissedBuild() const { return m_dismissedBuild; }
    qint64 welcomedBuild() const { return m_welcomedBuild; }

    /// The release to announce: the available one, unless its build was put
    /// off and it is not critical.
    std::optional<UpdateFeed::Release> pending() const;
    /// Closes the welcome; with a release on offer, records it as put off.
    Q_INVOKABLE void dismiss();
    /// With a release on offer: records it as seen and opens the welcome.
    Q_INVOKABLE void openWelcome();

    /// "Installing Velto, <progress>" while installing, else "Update to
    /// <version>" for a pending release, else nothing.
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

private:
    Settings *m_settings = nullptr;
    Platform::UserDefaults *m_defaults = nullptr;
    Phase m_phase;
    std::optional<UpdateFeed::Release> m_offered;
    bool m_welcomeOpen = false;
    qint64 m_dismissedBuild = 0;
    qint64 m_welcomedBuild = 0;
    bool m_started = false;
};

} // namespace Velto
