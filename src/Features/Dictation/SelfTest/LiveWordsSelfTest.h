#pragma once

#include "Features/Capture/LiveWords.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace Velto {

class DictationFiles;
class SelfTestLog;

namespace Platform {
class Clock;
class SpeechSynth;
} // namespace Platform

/// "--live-words-selftest": speaks three sentences (Hindi, Hinglish,
/// English), streams each through a fresh live-words stream as microphone
/// audio would arrive, and checks that the socket opens, that a line is
/// committed while audio still flows and that the final words hold an
/// expected word. It waits for the sign-in first and writes its own log
/// ("live-words-selftest.log" beside the dictation log), whose lines are
/// copied into the dictation log after "live selftest: ". Its checks have no
/// soft form and show their detail only when they fail. Main thread only.
class LiveWordsSelfTest {
public:
    /// One spoken case.
    struct Case {
        QString label;      ///< names the case in every line
        QString voice;      ///< the speech voice, by the table's name
        QString phrase;     ///< the sentence spoken
        QStringList expect; ///< at least one must be in the final words
    };

    struct Deps {
        SelfTestLog *log = nullptr;       ///< required: the test's own log
        Platform::Clock *clock = nullptr; ///< required
        /// Whether the session is signed in now.
        std::function<bool()> signedIn;
        Platform::SpeechSynth *speech = nullptr;
        /// What each case's stream runs on.
        LiveWords::Deps words;
        /// The launch arguments.
        QStringList arguments;
        /// The app's ordinary quit path.
        std::function<void()> quit;
    };

    static constexpr int silenceChunks = 20; ///< 2 s before the words
    static constexpr int signInWaits = 30;   ///< one second each
    static constexpr int commitWaits = 30;   ///< 100 ms each

    /// The cases, in the order they run.
    static const QList<Case> &cases();
    /// "live-words-selftest.log" in the dictation log's folder.
    static QString logFile(const DictationFiles &files);
    /// The prefix of the lines copied into the dictation log.
    static QString copyPrefix();

    explicit LiveWordsSelfTest(Deps deps);

    /// The whole test: a fresh log, the sign-in wait, every case, the result
    /// line, and the quit when launched with "--quit-after".
    QCoro::Task<> run();
    /// One case, to its end.
    QCoro::Task<> runCase(Case c);

    void log(const QString &text);
    /// Counts and logs one verdict; `detail` shows only on a failure.
    void check(const QString &name, bool passed, const QString &detail = {});

    /// "state=listening", or "state=off(\"<reason>\")".
    static QString stateDetail(const LiveWords::State &state);
    /// Whether the lower-cased `text` holds the lower-cased form of one of
    /// `expect`.
    static bool holdsOneOf(const QString &text, const QStringList &expect);
    /// "expected one of [\"a\", \"b\"]".
    static QString expectedDetail(const QStringList &expect);

private:
    QCoro::Task<std::optional<QList<QByteArray>>> render(QString phrase, QString voice);
    QCoro::Task<> sleep(qint64 ms);

    Deps m_deps;
};

} // namespace Velto
