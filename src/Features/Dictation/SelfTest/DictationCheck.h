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
/// field, types one fixed sentence through the real inserter, takes it out
/// again and reports the way in one comma-separated line, written to its
/// own log and returned. No state; main thread.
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
};
/// The seams of `inserter` and `probe`; once either is gone its seams
/// answer as if nothing could be read or typed.
Seams seams(Inserter &inserter, FocusProbe &probe);

/// Runs the check and answers the report line; writes the signals line and
/// the report line to `log`. Never throws: every outcome is a line.
/// `clock` gives the elapsed time (monotonic) and the pause.
QCoro::Task<QString> run(Inserter &inserter, FocusProbe &probe, Platform::Clock &clock, DictationLog &log);
QCoro::Task<QString> run(Seams seams, Platform::Clock &clock, DictationLog &log);

/// "signals <bundle>, pane=<kind>, <evidence; ...>, read: <signals>", or
/// "signals <bundle>, pane=unknown, nothing readable" without signals.
QString signalsLine(const QString &bundle, const std::optional<PaneSignals> &signals_);

/// The report of an insert that did not land: its seven fields.
QString reportLine(const FocusTarget &target, const InsertOutcome &outcome, qint64 elapsedMs);
/// The report of a sentence that landed by `how` and was taken back (or not)
/// as `takeBack` says.
QString reportLine(const FocusTarget &target, const QString &how, bool verified, const ReplaceOutcome &takeBack,
                   qint64 elapsedMs);

} // namespace DictationCheck
} // namespace Velto
