#pragma once

#include "Models/Meetings/MeetingCatalog.h"
#include "Platform/Audio/MeetingSensors.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto {

/// A running application the detector watches.
struct SensedApp {
    QString appId;
    QString name; ///< its display name, or its application id without one
    qint32 pid = 0;
    bool isActive = false; ///< the front application
    /// A browser's window titles (the X server's; empty elsewhere): a call
    /// page shows in them when the accessibility bus can't tell its address.
    QStringList titles = {};

    bool operator==(const SensedApp &) const = default;
};

/// A process running audio input or output, as the sound server reports it.
/// Its `appId` falls back to "proc:<name>" and then "pid:<n>" when the
/// process has no identifier.
using SensedProcess = Platform::SensedProcess;

/// A meeting room open in a browser window.
struct SensedRoom {
    QString appId;   ///< the browser's
    QString appName; ///< the browser's short name from the catalog
    qint32 pid = 0;
    MeetingRoom room;
    bool isFocused = false; ///< the browser is the active application

    bool operator==(const SensedRoom &) const = default;
};

/// One reading of the computer: microphone, camera, front application,
/// watched applications, audio processes and browser rooms, at `now`
/// (seconds of system uptime, as passed by whoever took the reading).
struct MeetingSnapshot {
    bool micActive = false; ///< the default input runs, and not only for this app
    bool cameraActive = false;
    std::optional<QString> foregroundAppId;
    QList<SensedApp> apps;
    QList<SensedProcess> processes;
    QList<SensedRoom> rooms;
    double now = 0;

    bool operator==(const MeetingSnapshot &) const = default;
};

/// The snapshot as the meetings log prints it: "mic=on cam=off front=<id|->
/// audio=[<owner>(<own id>)+in+out ...] rooms=[<host>(<browser>,focused) ...]".
QString describe(const MeetingSnapshot &snapshot);

} // namespace Velto
