#pragma once

#include <QtCore/QString>

#include <vector>

namespace Velto::Platform {

/// A process the sound server knows as an audio client.
struct SensedProcess {
    qint32 pid = 0;
    /// The application's id as it names itself ("application.id"), else its
    /// binary's name; empty when it gives neither.
    QString bundleID;
    /// It records from an input that is not paused.
    bool input = false;
    /// It plays into an output without being paused (corked).
    bool output = false;
    bool operator==(const SensedProcess &) const = default;
};

/// What the computer tells of meetings going on.
class MeetingSensors {
public:
    virtual ~MeetingSensors() = default;
    /// The sound server's clients by process, one entry per pid. Callable
    /// from any thread; gives up (empty) after about a second.
    virtual std::vector<SensedProcess> audioProcesses() = 0;
};

/// The sensors of this desktop session, over the sound server.
class PulseMeetingSensors final : public MeetingSensors {
public:
    std::vector<SensedProcess> audioProcesses() override;
};

} // namespace Velto::Platform
