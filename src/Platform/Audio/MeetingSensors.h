#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace Velto::Platform {

/// A process the sound server knows as an audio client.
struct SensedProcess {
    qint32 pid = 0;
    /// The identifier the alias table gives the client's first identity it
    /// knows (see clientIdentity()); else "proc:<name>", else "pid:<n>".
    QString appId;
    /// It records, not paused, from a source that is no monitor or is the
    /// default source.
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
    /// The server's default source is running (someone records from the
    /// default input). False on any failure. Any thread.
    virtual bool defaultInputRunning() = 0;

    struct Reading {
        std::vector<SensedProcess> processes;
        bool defaultInputRunning = false;
    };
    /// Both of the above, read together where the platform can.
    virtual Reading reading() { return {audioProcesses(), defaultInputRunning()}; }
    /// What reading() would give, when it can be had without waiting on
    /// the sound server (kept, with nothing announced since); none when
    /// reading() would have to ask. Any thread.
    virtual std::optional<Reading> readingAtHand() { return std::nullopt; }
};

/// The key of an audio client: the first of `identities` (best first: the
/// process binary, the executable's name, the command name, the
/// application id, the portal's app id, the application's name) that the
/// alias table maps; else
/// "proc:" and the first non-empty name; else "pid:" and the number.
QString clientIdentity(const QStringList &identities, qint32 pid);

/// The sensors of this desktop session, over one connection to the sound
/// server (PulseAudio or PipeWire's pulse service) kept between reads and
/// made again after it broke; while the server is down it is tried again
/// after 1 s, then less and less often up to every 30 s. A reading is kept until the server announces a
/// change to its streams, sources or defaults, so asking once a second costs
/// nothing while nothing changes. Captures of a monitor source record what
/// the computer plays, not a microphone: they are not input, unless that
/// monitor is the default source (a computer without a microphone).
class PulseMeetingSensors final : public MeetingSensors {
public:
    /// `procRoot` is where the executables and command names of clients are
    /// read ("/proc").
    explicit PulseMeetingSensors(QString procRoot = QStringLiteral("/proc"));
    ~PulseMeetingSensors() override;
    std::vector<SensedProcess> audioProcesses() override;
    bool defaultInputRunning() override;
    Reading reading() override;
    std::optional<Reading> readingAtHand() override;

    struct Shared;

private:
    std::shared_ptr<Shared> d;
};

} // namespace Velto::Platform
