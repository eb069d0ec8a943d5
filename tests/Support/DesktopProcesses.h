#pragma once

// Processes a desktop test starts around the app: children ended with the
// test, the stand-in's addresses read from its output, a keyring taking the
// secret service on a session bus, and the words espeak-ng says played
// into the microphone.

#include "Support/RunTask.h"

#include <QtCore/QByteArray>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>

#include <chrono>
#include <optional>
#include <utility>

#include <csignal>
#include <unistd.h>

namespace Velto::Testing {

// A process of the test, ended with it.
struct EndedProcess {
    QProcess process;
    /// Starts the process in a process group of its own, which ends with it:
    /// a child it forked and left behind (gnome-shell's copy of itself that
    /// hangs before it runs ibus-daemon) does not outlive the test.
    void ownGroup()
    {
        process.setChildProcessModifier([] { ::setpgid(0, 0); });
        // Kept from the start: once the process ended, Qt no longer knows its id.
        QObject::connect(&process, &QProcess::started, [this] { m_group = pid_t(process.processId()); });
    }
    ~EndedProcess() { end(); }
    /// Ends the process, then what is left of its group if it has one.
    void end()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(3000))
                process.kill();
            process.waitForFinished(3000);
        }
        if (m_group > 0)
            ::kill(-std::exchange(m_group, 0), SIGKILL);
    }

private:
    pid_t m_group = 0;
};

/// The addresses the stand-in prints once it listens; empty where it gave
/// none. `output` is everything it printed, for a failure's message.
struct StandinAddresses {
    QString api;
    QString speech;
    QString output;
};

/// Reads the API and speech peer addresses from the stand-in started in
/// `standin`, for up to 20 s while it runs.
inline StandinAddresses readStandinAddresses(QProcess &standin)
{
    StandinAddresses found;
    const QRegularExpression api(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)"));
    const QRegularExpression speech(QStringLiteral("speech peer on (ws://127\\.0\\.0\\.1:\\d+)"));
    QElapsedTimer waited;
    waited.start();
    while ((!api.match(found.output).hasMatch() || !speech.match(found.output).hasMatch()) && waited.elapsed() < 20000
           && standin.state() == QProcess::Running) {
        standin.waitForReadyRead(200);
        found.output += QString::fromUtf8(standin.readAllStandardOutput());
    }
    found.api = api.match(found.output).captured(1);
    found.speech = speech.match(found.output).captured(1);
    return found;
}

/// Starts `program` (gnome-keyring-daemon) in `keyring` with `env`, unlocked
/// with `password`, and waits until it owns the secret service on the bus at
/// `busAddress`. Empty when it does, else why not.
inline QString startSessionKeyring(QProcess &keyring, const QString &program, const QProcessEnvironment &env,
                                   const QByteArray &busAddress, const QByteArray &password, const QString &probeName)
{
    using namespace std::chrono_literals;
    keyring.setProcessEnvironment(env);
    keyring.start(program,
                  {QStringLiteral("--foreground"), QStringLiteral("--components=secrets"), QStringLiteral("--unlock")});
    if (!keyring.waitForStarted(3000))
        return QStringLiteral("gnome-keyring-daemon did not start");
    keyring.write(password);
    keyring.closeWriteChannel();
    QDBusConnection probe = QDBusConnection::connectToBus(QString::fromLatin1(busAddress), probeName);
    const bool owned = waitUntil([&] {
        return keyring.state() != QProcess::Running
               || probe.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
    });
    QDBusConnection::disconnectFromBus(probeName);
    if (keyring.state() != QProcess::Running || !owned)
        return QStringLiteral("gnome-keyring-daemon did not take the secret service");
    return {};
}

/// Points a process's home and its XDG config, data, state and cache
/// folders into `home`.
inline void placeHome(QProcessEnvironment &env, const QTemporaryDir &home)
{
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(".config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(".local/share"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(".local/state"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(".cache"));
}

/// The samples of a WAV file espeak-ng wrote: 16-bit mono at its own rate.
struct RawSpeech {
    QByteArray samples;
    int rate = 16000;
};

/// Reads `wav` as espeak-ng writes it (a plain 44-byte header); nothing when
/// it can't be read or holds no samples.
inline std::optional<RawSpeech> readEspeakWav(const QString &wav)
{
    QFile f(wav);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray all = f.readAll();
    if (all.size() <= 44)
        return std::nullopt;
    RawSpeech speech;
    speech.rate = int(*reinterpret_cast<const quint32 *>(all.constData() + 24));
    speech.samples = all.mid(44);
    speech.samples.truncate(speech.samples.size() & ~qsizetype(1));
    return speech;
}

/// How many of the words of `said` are among the words of `typed`.
inline int wordsOf(const QString &said, QString typed)
{
    typed = typed.toLower();
    typed.replace(QRegularExpression(QStringLiteral("[^a-z ]")), QStringLiteral(" "));
    const QStringList heard = typed.split(u' ', Qt::SkipEmptyParts);
    int found = 0;
    for (const QString &w : said.split(u' '))
        found += heard.contains(w) ? 1 : 0;
    return found;
}

/// The stand-in at `program` started in `standin`, seeded, on ephemeral
/// ports, forgetting what it was told, with `token` a live sign-in of its
/// first account; its addresses, empty when it did not start or say them.
inline StandinAddresses startSeededStandin(QProcess &standin, const QString &program, const QString &token)
{
    standin.start(program,
                  {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--speech-port"), QStringLiteral("0"),
                   QStringLiteral("--seed"), QStringLiteral("--ephemeral"), QStringLiteral("--token"), token});
    if (!standin.waitForStarted(5000))
        return {};
    return readStandinAddresses(standin);
}

/// `said` spoken by espeak-ng into `wav` at 150 words a minute (rather than
/// espeak's 175, at which the recogniser hears "whole team" as "voting" far
/// more often); nothing when espeak-ng failed.
inline std::optional<RawSpeech> speakAt150(const QString &said, const QString &wav)
{
    if (QProcess::execute(QStringLiteral("espeak-ng"),
                          {QStringLiteral("-s"), QStringLiteral("150"), QStringLiteral("-w"), wav, said})
        != 0)
        return std::nullopt;
    return readEspeakWav(wav);
}

/// Starts pacat in `player` playing `samples` (16-bit mono at `rate`) and
/// half a second of quiet into `sink` of the PulseAudio server at `server`, whose
/// monitor is the app's microphone: at the microphone's pace, so pacat ends
/// once it was heard. False when pacat did not start.
inline bool playIntoMicrophone(QProcess &player, const QString &server, const QString &sink, const QByteArray &samples,
                               int rate)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), server);
    player.setProcessEnvironment(env);
    player.start(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("--raw"),
                                           QStringLiteral("--device=%1").arg(sink), QStringLiteral("--format=s16le"),
                                           QStringLiteral("--rate=%1").arg(rate), QStringLiteral("--channels=1")});
    if (!player.waitForStarted(5000))
        return false;
    player.write(samples + QByteArray(rate, '\0'));
    player.closeWriteChannel();
    return true;
}

/// How many of a dictation log's lines are the inserter's ("insert
/// app=xterm bundle=…", or "insert bundle=…" where the desktop entry is the
/// identity itself).
inline qsizetype insertLineCount(const QStringList &dictationLog)
{
    static const QRegularExpression line(QStringLiteral(" insert (app=\\S+ )?bundle="));
    return dictationLog.filter(line).size();
}

} // namespace Velto::Testing
