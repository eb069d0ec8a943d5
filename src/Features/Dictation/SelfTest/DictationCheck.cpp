/*
 * Tests dictation on the field in front: it reads the focus, types a test sentence where that can
 * be read back, takes it out again and explains the result. run() goes from reading to planned
 * way, insertion and undo, and leaves early with an Answer as soon as one step rules out the next.
 * It reaches the probe and the inserter only through Seams, a set of functions that seams() binds
 * to the real objects. awaitAnotherApp() is the separate wait for the user's click and comes
 * before run() when the check is started from Velto's own window. Each run logs a signals line
 * first and one report line last.
 */
#include "Features/Dictation/SelfTest/DictationCheck.h"

#include "Models/TextUnits.h"
#include "Features/Dictation/Focus/EditorPanes.h"
#include "Features/Dictation/Focus/FocusProbe.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Insert/Inserter.h"
#include "Platform/Clock.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <chrono>

namespace Velto::DictationCheck {

namespace {

QString trueOrFalse(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// The log names the application as users do, never by the tables' keys.
QString logName(const FocusTarget &target)
{
    return target.app.name.isEmpty() ? QStringLiteral("?") : target.app.name;
}

// Puts every report line into the same seven columns: app, app class, pane, how, verified,
// take-back, milliseconds. A refused field ends in "refused, false, none, 12". Values are not
// escaped, so a comma in an app name adds a column.
QString fields(const FocusTarget &target, const QString &how, const QString &verified, const QString &takeBack,
               qint64 elapsedMs)
{
    return QStringList{logName(target), target.appClass.rawValue(), rawValue(target.pane), how, verified,
                       takeBack,        QString::number(elapsedMs)}
        .join(QStringLiteral(", "));
}

// Either sign is enough: a terminal pane inside an editor counts, although the app itself is of
// another class.
bool isTerminal(const FocusTarget &target)
{
    return target.appClass == AppClass::terminal || target.pane == EditorPane::terminal;
}

// "typed into XTerm by simulated keys": the way words take, as users read it.
QString wayInto(InsertStrategy way, const FocusTarget &target)
{
    const QString app = appName(target);
    switch (way) {
    case InsertStrategy::accessible:
    case InsertStrategy::accessibleVerified: return QStringLiteral("written straight into the field of ") + app;
    case InsertStrategy::pasteKeys:
        return QStringLiteral("pasted into ") + app
               + (target.appClass == AppClass::terminal ? QStringLiteral(" with Ctrl+Shift+V")
                                                        : QStringLiteral(" with Ctrl+V"));
    case InsertStrategy::pasteMenu:
        return QStringLiteral("pasted into ") + app + QStringLiteral(" through its Edit menu");
    // Leaves the switch for the return below, which also covers a value that has no case.
    case InsertStrategy::keys: break;
    }
    return QStringLiteral("typed into ") + app + QStringLiteral(" by simulated keys");
}

// The answer where nothing is typed to check: the way words would take,
// and why the check left the field alone.
QString wouldSentence(InsertStrategy way, const FocusTarget &target)
{
    QString out = QStringLiteral("Words would be ") + wayInto(way, target);
    // Readability comes first, so a terminal that can't be read gets this explanation. run() calls
    // this function only for a missing or unreadable field or a terminal, which is why the other
    // branch can speak of a terminal without testing for one.
    if (!target.readable || !target.hasField)
        out += QStringLiteral("; Velto can't read this field, so corrections are off. Nothing was typed to check it.");
    else
        out += QStringLiteral(". This is a terminal, so Velto typed nothing to check it: words go in at its prompt, "
                              "never with Return.");
    return out;
}

// The text goes between a colon and a full stop in run(), so it starts in lower case and ends
// without punctuation. A Failed outcome and any reason not named here share the last sentence.
QString reasonText(const InsertOutcome &outcome)
{
    if (const auto *notTyped = outcome.as<InsertOutcome::NotTyped>()) {
        if (notTyped->reason == NotTypedReason::needsPermission)
            return QStringLiteral("this session doesn't let Velto press keys or write into fields");
        if (notTyped->reason == NotTypedReason::moved)
            return QStringLiteral("another app came in front meanwhile");
        if (notTyped->reason == NotTypedReason::partly)
            return QStringLiteral("the desktop stopped taking its keys half-way, so part of the test sentence may be "
                                  "there: remove it by hand");
    }
    return QStringLiteral("none of its ways took the words");
}

// The real probe and inserter, each call checking first that it still exists.
QCoro::Task<FocusTarget> readFocus(QPointer<FocusProbe> probe)
{
    if (!probe)
        co_return FocusTarget{};
    auto task = probe->read();
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<PaneSignals>> readSignals(QPointer<FocusProbe> probe, FocusTarget target)
{
    if (!probe)
        co_return std::nullopt;
    auto task = probe->readPaneSignals(std::move(target));
    co_return co_await std::move(task);
}

QCoro::Task<InsertResult> typeInto(QPointer<Inserter> inserter, QString text, FocusTarget target)
{
    // A vanished inserter is reported as an ordinary refusal, so run() needs no separate path for
    // it.
    if (!inserter)
        co_return InsertResult{InsertOutcome::NotTyped{NotTypedReason::refused}, target, std::nullopt};
    auto task = inserter->insert(std::move(text), std::move(target));
    co_return co_await std::move(task);
}

QCoro::Task<ReplaceOutcome> takeOut(QPointer<Inserter> inserter, QString text, FocusTarget target,
                                    InsertMethod landedBy)
{
    // Appears in the report as "skipped:gone", and the user is told that the sentence may still be
    // there.
    if (!inserter)
        co_return ReplaceOutcome::Skipped{QStringLiteral("gone")};
    auto task = inserter->undo(std::move(text), std::move(target), landedBy);
    co_return co_await std::move(task);
}

// A wait that fails or is cancelled just ends early. Letting the exception out would end run()
// between typing and undo and leave the test sentence in the user's field.
QCoro::Task<> pause(Platform::Clock &clock, int ms)
{
    try {
        auto waiting = clock.sleep(std::chrono::milliseconds(ms));
        co_await std::move(waiting);
    } catch (...) {
    }
}

} // namespace

QString sentence()
{
    return QStringLiteral("Velto check: the quick brown fox.");
}

// Only the folder is taken from the given path: "/x/logs/dictation.log" gives
// "/x/logs/dictation-check.log".
QString logFile(const QString &dictationLogFile)
{
    return QFileInfo(dictationLogFile).absolutePath() + QStringLiteral("/dictation-check.log");
}

// For sentences shown to the user; logName() is its counterpart for log lines and writes "?" when
// there is no name.
QString appName(const FocusTarget &target)
{
    return target.app.name.isEmpty() ? QStringLiteral("this app") : TextUnits::isolated(target.app.name);
}

QString clickPrompt(bool fieldsReadable)
{
    // Only a field it can read gets the test sentence (and never a
    // terminal's prompt): the promise is no larger than that.
    if (!fieldsReadable)
        return QStringLiteral("Click into the field you want to check. Accessibility is off, so Velto can't read "
                              "fields: it says how words would go in and types nothing there.");
    return QStringLiteral("Click into the field you want to check. Where Velto can read the field, it types a test "
                          "sentence there and takes it out again.");
}

// The 15 seconds are spelled out here while awaitAnotherApp() waits for clickWaitMs, so the two
// have to change together.
QString noClickText()
{
    return QStringLiteral("Nothing was checked: no other app came in front within 15 seconds. Choose Check "
                          "dictation here again, then click into the field.");
}

QString typingNotice(const FocusTarget &target)
{
    return QStringLiteral("Checking ") + appName(target)
           + QStringLiteral(": Velto types a test sentence into this field and takes it out again.");
}

// The closures hold QPointers, so the Seams may outlive both objects and then give empty or
// refused results. The asynchronous ones are plain lambdas that pass their captures by value to a
// coroutine, whose frame keeps them even if the closure is gone before the wait ends.
Seams seams(Inserter &inserter, FocusProbe &probe)
{
    const QPointer<Inserter> in(&inserter);
    const QPointer<FocusProbe> p(&probe);
    Seams s;
    s.read = [p] { return readFocus(p); };
    s.paneSignals = [p](FocusTarget target) { return readSignals(p, std::move(target)); };
    s.insert = [in](QString text, FocusTarget target) { return typeInto(in, std::move(text), std::move(target)); };
    s.lastStrategy = [in]() -> std::optional<InsertStrategy> { return in ? in->lastStrategy() : std::nullopt; };
    s.undo = [in](QString text, FocusTarget target, InsertMethod landedBy) {
        return takeOut(in, std::move(text), std::move(target), landedBy);
    };
    s.plannedWay = [in](const FocusTarget &target) -> std::optional<InsertStrategy> {
        return in ? in->firstWay(target) : std::nullopt;
    };
    s.frontPid = [p]() -> std::optional<qint64> {
        if (!p)
            return std::nullopt;
        // Widened to 64 bits to match ownPid, with "unknown" kept as nullopt instead of becoming a
        // number.
        const std::optional<qint32> pid = p->frontmostPid();
        return pid ? std::optional<qint64>(*pid) : std::nullopt;
    };
    s.ownPid = QCoreApplication::applicationPid();
    return s;
}

// The Seams are copied into the frame, but the clock is a reference and must live until the task
// ends.
QCoro::Task<bool> awaitAnotherApp(Seams seams, Platform::Clock &clock)
{
    // An unknown process, process 0 and Velto itself all count as nobody having come forward.
    const auto another = [&] {
        const std::optional<qint64> pid = seams.frontPid ? seams.frontPid() : std::nullopt;
        return pid && *pid != 0 && *pid != seams.ownPid;
    };
    // With another app already in front there is no click to wait for, so the pause after a click
    // is skipped too.
    if (another())
        co_return true;
    // Uses uptime, so setting the system clock neither shortens nor extends the wait.
    const qint64 until = clock.uptimeMs() + clickWaitMs;
    while (clock.uptimeMs() < until) {
        co_await pause(clock, clickPollMs);
        if (another()) {
            // An app can come forward before the clicked field has the focus; reading at once
            // might find the wrong field.
            co_await pause(clock, afterClickMs);
            co_return true;
        }
    }
    co_return false;
}

QCoro::Task<Answer> run(Inserter &inserter, FocusProbe &probe, Platform::Clock &clock, DictationLog &log)
{
    auto task = run(seams(inserter, probe), clock, log);
    co_return co_await std::move(task);
}

QCoro::Task<Answer> run(Seams seams, Platform::Clock &clock, DictationLog &log)
{
    // The elapsed time covers the whole run, including the notice and settling pauses, so it is no
    // measure of typing speed.
    const qint64 start = clock.uptimeMs();

    auto reading = seams.read();
    const FocusTarget focused = co_await std::move(reading);
    std::optional<PaneSignals> signals_;
    // Without an element there is nothing to ask for signals; the value stays empty and
    // signalsLine() reports the pane as unknown.
    if (focused.element) {
        auto signalsTask = seams.paneSignals(focused);
        signals_ = co_await std::move(signalsTask);
    }
    log.append(signalsLine(logName(focused), signals_));
    // Each way out of run() from here on goes through this helper, so no answer is given without
    // its report line. The line is logged before it is moved into the Answer.
    const auto answer = [&](QString text, QString line) {
        log.append(line);
        return Answer{std::move(text), std::move(line)};
    };
    const auto elapsed = [&] { return clock.uptimeMs() - start; };

    // This case has no InsertOutcome to describe, so the columns are filled in directly instead of
    // through reportLine().
    if (focused.app.isEmpty())
        co_return answer(QStringLiteral("Velto can't tell which app is in front, so there is nothing to check. "
                                        "Click into a field, then choose Check dictation here again."),
                         fields(focused, QStringLiteral("none"), trueOrFalse(false), QStringLiteral("none"),
                                elapsed()));
    // Tested before a way is planned and before anything is typed, so a field known to be secret
    // never gets the test sentence.
    if (focused.secure)
        co_return answer(QStringLiteral("That's a password field: Velto never types into one."),
                         reportLine(focused, InsertOutcome::RefusedSecure{}, elapsed()));
    // A missing plannedWay function is treated like a session that allows no way at all.
    const std::optional<InsertStrategy> way = seams.plannedWay ? seams.plannedWay(focused) : std::nullopt;
    if (!way)
        co_return answer(QStringLiteral("Velto can't type into ") + appName(focused)
                             + QStringLiteral(": this session doesn't let it press keys or write into fields."),
                         reportLine(focused, InsertOutcome::NotTyped{NotTypedReason::needsPermission}, elapsed()));
    // A test sentence goes only where it can be read back and taken out,
    // and never to a terminal's prompt.
    if (!focused.hasField || !focused.readable || isTerminal(focused))
        co_return answer(wouldSentence(*way, focused), fields(focused, QStringLiteral("would:") + rawValue(*way),
                                                              trueOrFalse(false), QStringLiteral("none"), elapsed()));

    // Nothing is typed before the user is told.
    if (seams.tell) {
        seams.tell(typingNotice(focused));
        // Gives the user time to read the notice before characters appear in the field.
        co_await pause(clock, noticeMs);
    }
    auto typing = seams.insert(sentence(), focused);
    const InsertResult result = co_await std::move(typing);
    const auto *landed = result.outcome.as<InsertOutcome::Landed>();
    // The insertion can still find a password field although the first reading did not. From here
    // on the answers use result.target, the target the insertion reports, rather than the one read
    // at the start.
    if (result.outcome.is<InsertOutcome::RefusedSecure>())
        co_return answer(QStringLiteral("That's a password field: Velto never types into one."),
                         reportLine(result.target, result.outcome, elapsed()));
    if (!landed)
        co_return answer(QStringLiteral("Velto couldn't type into ") + appName(result.target) + QStringLiteral(": ")
                             + reasonText(result.outcome)
                             + QStringLiteral(". Dictated words would be kept in History."),
                         reportLine(result.target, result.outcome, elapsed()));
    const InsertMethod method = landed->method;
    const bool verified = landed->verified;
    // Asked before the undo, so that it describes how the test sentence went in. It is finer than
    // the method: a paste may have gone by keys or by menu.
    const std::optional<InsertStrategy> strategy = seams.lastStrategy();
    const QString how = strategy ? rawValue(*strategy) : rawValue(method);

    // The field settles before the sentence comes out again.
    co_await pause(clock, settleMs);

    // The undo is given the text the inserter says it sent; the plain sentence is only the
    // fallback when it names none.
    auto undoing = seams.undo(result.sent.value_or(sentence()), result.target, method);
    const ReplaceOutcome takeBack = co_await std::move(undoing);
    const bool takenOut = takeBack.is<ReplaceOutcome::Replaced>();
    // Without a strategy the method has to do, and a paste is then described as one by keys, since
    // the method alone can't tell keys from menu.
    const InsertStrategy used = strategy.value_or(method == InsertMethod::accessible ? InsertStrategy::accessible
                                                  : method == InsertMethod::paste    ? InsertStrategy::pasteKeys
                                                                                     : InsertStrategy::keys);
    QString text = QStringLiteral("Words are ") + wayInto(used, result.target);
    if (verified)
        text += QStringLiteral("; Velto read its test sentence back, so corrections are on.");
    else
        text += QStringLiteral(", but Velto couldn't read its test sentence back, so corrections are off.");
    // Independent of the read-back above: a sentence that couldn't be verified may still have been
    // taken out, and the reverse.
    text += takenOut ? QStringLiteral(" The test sentence is out again.")
                     : QStringLiteral(" The test sentence may still be there: remove it by hand.");
    co_return answer(text, reportLine(result.target, how, verified, takeBack, elapsed()));
}

// An unnamed app without signals gives "signals ?, pane=unknown, nothing readable". Otherwise the
// line holds the verdict, the reasons that led to it and the raw readings, so a wrong verdict can
// be traced from the log.
QString signalsLine(const QString &app, const std::optional<PaneSignals> &signals_)
{
    const QString head = QStringLiteral("signals ") + (app.isEmpty() ? QStringLiteral("?") : app);
    if (!signals_)
        return head + QStringLiteral(", pane=unknown, nothing readable");
    const PaneVerdict verdict = EditorPanes::classify(*signals_);
    const QString evidence = verdict.reasons.isEmpty() ? QStringLiteral("no signal fired")
                                                       : verdict.reasons.join(QStringLiteral("; "));
    return head + QStringLiteral(", pane=") + rawValue(verdict.pane) + QStringLiteral(", ") + evidence
           + QStringLiteral(", read: ") + EditorPanes::describe(*signals_);
}

// For outcomes in which nothing landed: verified is always false and take-back "none". The last
// branch takes everything that is neither NotTyped nor Failed, so a Landed outcome belongs to the
// other overload.
QString reportLine(const FocusTarget &target, const InsertOutcome &outcome, qint64 elapsedMs)
{
    QString how;
    if (const auto *notTyped = outcome.as<InsertOutcome::NotTyped>())
        how = QStringLiteral("not-typed:") + rawValue(notTyped->reason);
    else if (const auto *failed = outcome.as<InsertOutcome::Failed>())
        how = QStringLiteral("failed:") + failed->reason;
    else
        how = QStringLiteral("refused");
    return fields(target, how, trueOrFalse(false), QStringLiteral("none"), elapsedMs);
}

QString reportLine(const FocusTarget &target, const QString &how, bool verified, const ReplaceOutcome &takeBack,
                   qint64 elapsedMs)
{
    // Whatever is not Skipped is read as Replaced, so a further kind of ReplaceOutcome would need
    // its own branch here. For a replacement the column says whether it was verified: "false"
    // means taken out without confirmation, not left in place.
    const auto *skipped = takeBack.as<ReplaceOutcome::Skipped>();
    const QString back = skipped ? QStringLiteral("skipped:") + skipped->reason
                                 : trueOrFalse(takeBack.as<ReplaceOutcome::Replaced>()->verified);
    return fields(target, how, trueOrFalse(verified), back, elapsedMs);
}

} // namespace Velto::DictationCheck
