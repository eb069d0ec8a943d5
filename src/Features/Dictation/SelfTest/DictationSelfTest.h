#pragma once

#include "Features/Dictation/SelfTest/SelfTestLog.h"
#include "Features/Dictation/SelfTest/SelfTestRig.h"
#include "Platform/Keys/KeyPoster.h"
#include "Platform/Screen/OwnWindows.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QRect>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace Velto {

class DictationLog;

namespace Platform {
class Clock;
class ScreenSource;
class SpeechSynth;
} // namespace Platform

/// The footing of the dictation self-test: its log and checks, the polling
/// wait, speech rendered into microphone chunks, the dictation key and
/// Escape posted as the user's, one whole dictation (`dictate`), the pointer
/// circles and the window dump. One is made per run; it only acts through
/// the services it is given. Main thread only.
class DictationSelfTest {
public:
    struct Deps {
        SelfTestLog *log = nullptr;       ///< required
        Platform::Clock *clock = nullptr; ///< required
        /// The dictation folder (history, captures).
        QString dictationRoot;
        /// The dictation log (the window dump writes there).
        DictationLog *dictationLog = nullptr;
        Platform::SpeechSynth *speech = nullptr;
        /// Posts the user's keys and moves the pointer.
        Platform::Keys::KeyPoster *keys = nullptr;
        /// The screens (the circles go round the main one's centre).
        Platform::ScreenSource *screens = nullptr;
        /// The app's own windows, for the dump.
        std::function<QList<Platform::WindowFacts>()> windows;
        /// The launch arguments.
        QStringList arguments;
        /// The app's ordinary quit path.
        std::function<void()> quit;
    };

    /// What one dictation ended with.
    struct Outcome {
        QString clientKey; ///< empty when the history did not grow
        QString phaseAtEnd;
        QString widget;
        qint64 captures = 0;
        /// "phase=<p> widget=<w> captures=<n>".
        QString description() const;
        bool operator==(const Outcome &) const = default;
    };

    static constexpr int chunkBytes = 3200; ///< 100 ms of 16 kHz 16-bit mono

    explicit DictationSelfTest(Deps deps);

    SelfTestLog &log() const { return *m_deps.log; }

    /// "--dictation-selftest" where the app has no desktop to dictate into
    /// (the script itself is SelfTestScript): it says so in the self-test
    /// log, writes no result, and quits when asked to.
    QCoro::Task<> run();
    /// "--dump-windows": four passes, three seconds apart, of one line per
    /// window of the app in the dictation log, each closed by
    /// "window dump done (<count>)".
    QCoro::Task<> dumpWindows();
    /// One window line of the dump.
    static QString windowLine(const Platform::WindowFacts &window);

    /// Logs the result line and quits the app when launched with "--quit-after".
    void finish();
    /// Polls `condition` every `stepMs` until it holds (answering the ms
    /// waited) or `limitMs` passed (none). A negative limit answers none
    /// without asking.
    QCoro::Task<std::optional<qint64>> waitFor(qint64 limitMs, qint64 stepMs,
                                               std::function<QCoro::Task<bool>()> condition);

    /// `sentence` spoken in `voice` (empty: the default) as 100 ms chunks,
    /// the last one padded with silence; none when speaking failed.
    QCoro::Task<std::optional<QList<QByteArray>>> render(QString sentence, QString voice = {});
    /// The same with `speech` (none: none); the live-words self-test renders
    /// its phrases through it too.
    static QCoro::Task<std::optional<QList<QByteArray>>> render(Platform::SpeechSynth *speech, QString sentence,
                                                                QString voice);
    /// Cuts 16 kHz 16-bit mono PCM into whole chunks.
    static QList<QByteArray> chunks(const QByteArray &pcm);

    /// Presses (`down`) or releases `key` as the user would; false when
    /// no key that makes it could be posted.
    bool postDictationKey(DictationKey key, bool down);
    /// Presses and releases Escape as the user would.
    bool postEscape();
    /// One edge of the dictation key: posted while the sensor's tap runs,
    /// with the controller driven directly when the tap did not report it;
    /// driven directly when the tap is off.
    QCoro::Task<> keyEdge(SelfTestRig &rig, bool down);
    /// A tap of the dictation key held `holdMs`.
    QCoro::Task<> press(SelfTestRig &rig, qint64 holdMs);
    /// One whole dictation of `sentence`: silence, the words at real-time
    /// pace, silence, the key let go (or hands-free's own end), then the
    /// wait for it to settle. `escapeAfterMs` presses Escape that far into
    /// the words; `circles` draws that many pointer circles from 400 ms in.
    QCoro::Task<Outcome> dictate(SelfTestRig &rig, QString sentence, QString label,
                                 std::optional<qint64> escapeAfterMs = std::nullopt, bool handsFree = false,
                                 int circles = 0);

    /// Moves the pointer around `count` circles side by side through the
    /// screen's centre, then puts it back. Runs on its own; the services
    /// outlive it.
    static QCoro::Task<> drawCircles(Platform::Keys::KeyPoster *keys, Platform::Clock *clock,
                                     Platform::ScreenSource *screens, int count);
    /// The 45 points (global points, y up) of one circle of radius 90
    /// around `centre`: 1.1 turns anticlockwise from its right.
    static QList<QPointF> circlePoints(QPointF centre);

private:
    QCoro::Task<> sleep(qint64 ms);

    Deps m_deps;
};

} // namespace Velto
