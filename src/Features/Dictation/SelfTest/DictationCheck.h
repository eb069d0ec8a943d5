#pragma once

#include "Features/Dictation/Focus/FocusReading.h"
#include "Features/Dictation/Foundation/DictationPlan.h"
#include "Features/Dictation/Insert/InsertLadder.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace Velto {

class DictationLog;
class FocusProbe;
class Inserter;

namespace Platform {
class Clock;
}

/// "Check dictation here": whether dictated words would land in the field
/// the user has in front of them, and by which way, without anything being
/// spoken. It logs what the editor-pane classifier sees of the focused
/// field and answers in a sentence. Only a field it can read, in an
/// application that is not a terminal, gets a test sentence typed through
/// the real inserter, read back and taken out again; anywhere else (a
/// terminal's prompt, a field it can't read and so can't clean up) it says
/// which way words would take and types nothing; before it types, it says
/// so (Seams::tell) and gives the user a moment. No state; main thread.
namespace DictationCheck {

/// The sentence typed and taken back.
QString sentence();
/// How long the field is left to settle before the sentence is taken back.
constexpr int settleMs = 150;
/// The check's log, beside the dictation log `dictationLogFile`.
QString logFile(const QString &dictationLogFile);

/// What the check acts through, awaited one at a time: the focus probe's
/// reads and the inserter's typing. `seams()` gives the real ones; tests
/// swap single seams.
struct Seams {
    std::function<QCoro::Task<FocusTarget>()> read;
    std::function<QCoro::Task<std::optional<PaneSignals>>(FocusTarget)> paneSignals;
    std::function<QCoro::Task<InsertResult>(QString, FocusTarget)> insert;
    std::function<std::optional<InsertStrategy>()> lastStrategy;
    std::function<QCoro::Task<ReplaceOutcome>(QString, FocusTarget, InsertMethod)> undo;
    /// The way the inserter would try first for a target; none when it has
    /// none here (nothing can be posted nor written).
    std::function<std::optional<InsertStrategy>(const FocusTarget &)> plannedWay;
    /// The process of the application in front; none when nothing is.
    std::function<std::optional<qint64>()> frontPid;
    /// This process.
    qint64 ownPid = 0;
    /// Shows the user what the check is about to do (none: nobody is told,
    /// and nothing waits).
    std::function<void(const QString &)> tell;
};
/// The seams of `inserter` and `probe`; once either is gone its seams
/// answer as if nothing could be read or typed.
Seams seams(Inserter &inserter, FocusProbe &probe);

/// The check's answer: the sentence users read, and the report line of
/// the log (seven comma-separated fields: application, class, pane, way,
/// read back, taken back, elapsed ms).
struct Answer {
    QString sentence;
    QString line;
    bool operator==(const Answer &) const = default;
};

/// Runs the check on what is in front and answers. Never throws: every
/// outcome is an answer. Writes the signals line and the report line to
/// `log`; `clock` gives the elapsed time (monotonic) and the pause.
QCoro::Task<Answer> run(Inserter &inserter, FocusProbe &probe, Platform::Clock &clock, DictationLog &log);
QCoro::Task<Answer> run(Seams seams, Platform::Clock &clock, DictationLog &log);

/// What the check says before it types its sentence into `target`, and
/// how long it then waits before typing.
QString typingNotice(const FocusTarget &target);
constexpr int noticeMs = 1500;

/// Velto's own window is in front (the check was chosen in the palette or
/// Settings): what the island says while the check waits for the user to
/// click into the field they mean; `fieldsReadable`: accessibility is on,
/// so a field may be read (and a sentence typed into it).
QString clickPrompt(bool fieldsReadable);
/// No other application came in front within `clickWaitMs`.
QString noClickText();
constexpr int clickWaitMs = 15000;
constexpr int clickPollMs = 250;
/// After the click, for the caret to settle in the field.
constexpr int afterClickMs = 500;
/// Waits, polling `seams.frontPid`, until an application other than this
/// one is in front, then a moment more; false when none came within
/// `clickWaitMs`. True at once when one is in front already.
QCoro::Task<bool> awaitAnotherApp(Seams seams, Platform::Clock &clock);

/// How an application is named in the answer and the log: its name (its
/// desktop entry's), else "this app".
QString appName(const FocusTarget &target);

/// "signals <app>, pane=<kind>, <evidence; ...>, read: <signals>", or
/// "signals <app>, pane=unknown, nothing readable" without signals.
QString signalsLine(const QString &app, const std::optional<PaneSignals> &signals_);

/// The report of an insert that did not land: its seven fields.
QString reportLine(const FocusTarget &target, const InsertOutcome &outcome, qint64 elapsedMs);
/// The report of a sentence that landed by `how` and was taken back (or not)
/// as `takeBack` says.
QString reportLine(const FocusTarget &target, const QString &how, bool verified, const ReplaceOutcome &takeBack,
                   qint64 elapsedMs);

} // namespace DictationCheck
} // namespace Velto
