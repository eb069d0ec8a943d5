#pragma once

#include "Features/Meetings/MeetingCandidate.h"
#include "Features/Meetings/MeetingSnapshot.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>
#include <utility>

namespace Velto {

/// The audio of all processes of one application, folded.
struct AppAudio {
    QString appId; ///< the owner's
    QString appName;
    bool input = false;
    bool output = false;

    bool operator==(const AppAudio &) const = default;
};

namespace AudioFolding {

/// Folds processes into their owning applications (this app's own are left
/// out), in the order each owner is first met.
QList<AppAudio> byApp(const QList<SensedProcess> &processes, const QList<SensedApp> &apps);

} // namespace AudioFolding

/// Names at most one call in a snapshot: a room in a browser, a browser
/// holding the microphone, a call application, or a call application in
/// front with camera and microphone on. It never reads a clock; every time is
/// the snapshot's `now`.
struct MeetingResolver {
    struct Session {
        QString id;
        double lastSeen = 0;
    };

    /// Since when each application has held audio input without a break.
    QHash<QString, double> micHeldSince;
    /// Per-application call ids, kept across gaps of up to 10 seconds.
    QHash<QString, Session> sessions;
    /// When a call application was last chosen while holding input.
    QHash<QString, double> lastMicInCall;

    std::optional<MeetingCandidate> resolve(const MeetingSnapshot &snapshot);

    static constexpr double sessionGap = 10;
    static constexpr double dwellSeconds = 25;
    static constexpr double stillPlayingSeconds = 300;

private:
    void trackDwell(const QList<AppAudio> &audio, double now);
    QString sessionID(const QString &key, const QString &prefix, double now);
    static std::optional<SensedRoom> bestRoom(const QList<SensedRoom> &rooms);
    static MeetingCandidate candidate(const SensedRoom &room, const MeetingSnapshot &snapshot, bool hasInput);
    std::optional<std::pair<AppAudio, MeetingEvidence>> bestCallApp(const QList<AppAudio> &audio, double now) const;
};

} // namespace Velto
