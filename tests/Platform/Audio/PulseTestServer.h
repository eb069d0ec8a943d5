#pragma once

// A private PulseAudio server for one test, reached through a socket in a
// temporary folder: two null sinks, one whose monitor is the default source
// (what a "microphone" hears) and one that is the default sink (what the
// computer plays, at 48 kHz). Tests skip when the server can't start here.

#include "Platform/Audio/ChildProcess.h"

#include <QtCore/QByteArray>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <cmath>
#include <memory>
#include <numbers>

namespace Velto::Testing {

class PulseTestServer {
public:
    static constexpr const char *sinkName = "velto_test";
    static constexpr const char *othersSinkName = "velto_others";

    ~PulseTestServer()
    {
        m_daemon.stop();
        if (m_hadServer)
            qputenv("PULSE_SERVER", m_oldServer);
        else
            qunsetenv("PULSE_SERVER");
    }

    /// Starts the server and points this process at it; returns why not.
    QString start()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty())
            return QStringLiteral("pulseaudio or pactl is not installed");
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        const QString socket = m_dir.path() + QStringLiteral("/native");
        const QMap<QString, QString> env{{QStringLiteral("HOME"), m_dir.path()},
                                         {QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path()},
                                         {QStringLiteral("XDG_CONFIG_HOME"), m_dir.path()},
                                         {QStringLiteral("PULSE_SERVER"), QString()}};
        if (!m_daemon.start(QStringLiteral("pulseaudio"),
                            {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                             QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                             QStringLiteral("--log-level=error"), QStringLiteral("-L"),
                             // A fixed rate: a null sink left to the daemon's default
                             // switches between 44.1 and 48 kHz with the first stream
                             // that reaches it idle, so the microphone's rate would
                             // depend on which test stream started first.
                             QStringLiteral("module-null-sink sink_name=%1 rate=48000 "
                                            "sink_properties=device.description=VeltoTest")
                                 .arg(QLatin1String(sinkName)),
                             QStringLiteral("-L"),
                             QStringLiteral("module-null-sink sink_name=%1 rate=48000 "
                                            "sink_properties=device.description=VeltoOthers")
                                 .arg(QLatin1String(othersSinkName)),
                             QStringLiteral("-L"),
                             QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=%1").arg(socket)},
                            env))
            return QStringLiteral("pulseaudio did not start");
        m_hadServer = qEnvironmentVariableIsSet("PULSE_SERVER");
        m_oldServer = qgetenv("PULSE_SERVER");
        m_server = QStringLiteral("unix:") + socket;
        qputenv("PULSE_SERVER", m_server.toUtf8());
        for (int i = 0; i < 100; ++i) {
            if (!m_daemon.running())
                return QStringLiteral("pulseaudio exited at once");
            if (pactl({QStringLiteral("info")})) {
                if (!pactl({QStringLiteral("set-default-source"), QLatin1String(sinkName) + QStringLiteral(".monitor")})
                    || !pactl({QStringLiteral("set-default-sink"), QLatin1String(othersSinkName)}))
                    return QStringLiteral("pulseaudio refused the default devices");
                return {};
            }
            QThread::msleep(50);
        }
        return QStringLiteral("pulseaudio did not answer");
    }

    /// Runs pactl against this server.
    bool pactl(const QStringList &args) const
    {
        ChildProcess p;
        return p.start(QStringLiteral("pactl"), args, clientEnvironment()) && p.wait(5000) == 0;
    }

    /// The address clients use, for child processes.
    QString address() const { return m_server; }

    /// Plays `seconds` of a sine tone at half scale into `sink` (by default
    /// the one the default source listens to); it stops when the returned
    /// process is dropped.
    std::unique_ptr<ChildProcess> playTone(double hz, int seconds, const char *sink = sinkName) const
    {
        QByteArray pcm(seconds * 16000 * 2, Qt::Uninitialized);
        auto *s = reinterpret_cast<qint16 *>(pcm.data());
        for (int i = 0; i < seconds * 16000; ++i)
            s[i] = qint16(16384 * std::sin(2 * std::numbers::pi * hz * i / 16000.0));
        auto p = std::make_unique<ChildProcess>();
        if (!p->start(QStringLiteral("pacat"),
                      {QStringLiteral("--playback"), QStringLiteral("--raw"),
                       QStringLiteral("--device=%1").arg(QLatin1String(sink)), QStringLiteral("--format=s16le"),
                       QStringLiteral("--rate=16000"), QStringLiteral("--channels=1")},
                      clientEnvironment(), pcm))
            return nullptr;
        return p;
    }

private:
    QMap<QString, QString> clientEnvironment() const
    {
        return {{QStringLiteral("PULSE_SERVER"), m_server}, {QStringLiteral("HOME"), m_dir.path()}};
    }

    QTemporaryDir m_dir;
    ChildProcess m_daemon;
    QString m_server;
    QByteArray m_oldServer;
    bool m_hadServer = false;
};

/// Relative power of `hz` in 16 kHz samples (Goertzel).
inline double tonePower(const qint16 *s, qsizetype n, double hz)
{
    const double k = 2 * std::cos(2 * std::numbers::pi * hz / 16000.0);
    double a = 0, b = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const double c = s[i] / 32768.0 + k * a - b;
        b = a;
        a = c;
    }
    return (a * a + b * b - k * a * b) / double(n * n);
}

} // namespace Velto::Testing
