#include "Features/Dictation/SelfTest/DictationCheck.h"

#include "Features/Dictation/Focus/EditorPanes.h"
#include "Features/Dictation/Focus/FocusProbe.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Insert/Inserter.h"
#include "Platform/Clock.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <chrono>

namespace Velto::DictationCheck {

namespace {

QString orUnknown(const QString &bundle) { return bundle.isEmpty() ? QStringLiteral("?") : bundle; }
QString trueOrFalse(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

QString fields(const FocusTarget &target, const QString &how, const QString &verified, const QString &takeBack,
               qint64 elapsedMs)
{
    return QStringList{orUnknown(target.app.appId), target.appClass.rawValue(), rawValue(target.pane), how,
                       verified, takeBack, QString::number(elapsedMs)}
        .join(QStringLiteral(", "));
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
    if (!inserter)
        co_return InsertResult{InsertOutcome::NotTyped{NotTypedReason::refused}, target, std::nullopt};
    auto task = inserter->insert(std::move(text), std::move(target));
    co_return co_await std::move(task);
}

QCoro::Task<ReplaceOutcome> takeOut(QPointer<Inserter> inserter, QString text, FocusTarget target,
                                    InsertMethod landedBy)
{
    if (!inserter)
        co_return ReplaceOutcome::Skipped{QStringLiteral("gone")};
    auto task = inserter->undo(std::move(text), std::move(target), landedBy);
    co_return co_await std::move(task);
}

} // namespace

QString sentence() { return QStringLiteral("Velto check: the quick brown fox."); }

QString logFile(const QString &dictationLogFile)
{
    return QFileInfo(dictationLogFile).absolutePath() + QStringLiteral("/dictation-check.log");
}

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
    return s;
}

QCoro::Task<QString> run(Inserter &inserter, FocusProbe &probe, Platform::Clock &clock, DictationLog &log)
{
    auto task = run(seams(inserter, probe), clock, log);
    co_return co_await std::move(task);
}

QCoro::Task<QString> run(Seams seams, Platform::Clock &clock, DictationLog &log)
{
    const qint64 start = clock.uptimeMs();

    auto reading = seams.read();
    const FocusTarget focused = co_await std::move(reading);
    std::optional<PaneSignals> signals_;
    if (focused.element) {
        auto signalsTask = seams.paneSignals(focused);
        signals_ = co_await std::move(signalsTask);
    }
    log.append(signalsLine(focused.app.appId, signals_));

    auto typing = seams.insert(sentence(), focused);
    const InsertResult result = co_await std::move(typing);
    const auto *landed = result.outcome.as<InsertOutcome::Landed>();
    if (!landed) {
        const QString line = reportLine(result.target, result.outcome, clock.uptimeMs() - start);
        log.append(line);
        co_return line;
    }
    const InsertMethod method = landed->method;
    const bool verified = landed->verified;
    const std::optional<InsertStrategy> strategy = seams.lastStrategy();
    const QString how = strategy ? rawValue(*strategy) : rawValue(method);

    // The field settles before the sentence comes out again.
    try {
        auto pause = clock.sleep(std::chrono::milliseconds(settleMs));
        co_await std::move(pause);
    } catch (...) {
    }

    auto undoing = seams.undo(result.sent.value_or(sentence()), result.target, method);
    const ReplaceOutcome takeBack = co_await std::move(undoing);
    const QString line = reportLine(result.target, how, verified, takeBack, clock.uptimeMs() - start);
    log.append(line);
    co_return line;
}

QString signalsLine(const QString &bundle, const std::optional<PaneSignals> &signals_)
{
    const QString head = QStringLiteral("signals ") + orUnknown(bundle);
    if (!signals_)
        return head + QStringLiteral(", pane=unknown, nothing readable");
    const PaneVerdict verdict = EditorPanes::classify(*signals_);
    const QString evidence =
        verdict.reasons.isEmpty() ? QStringLiteral("no signal fired") : verdict.reasons.join(QStringLiteral("; "));
    return head + QStringLiteral(", pane=") + rawValue(verdict.pane) + QStringLiteral(", ") + evidence
         + QStringLiteral(", read: ") + EditorPanes::describe(*signals_);
}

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
    const auto *skipped = takeBack.as<ReplaceOutcome::Skipped>();
    const QString back = skipped ? QStringLiteral("skipped:") + skipped->reason
                                 : trueOrFalse(takeBack.as<ReplaceOutcome::Replaced>()->verified);
    return fields(target, how, trueOrFalse(verified), back, elapsedMs);
}

} // namespace Velto::DictationCheck
