/*
 * Takes a dictation's typed words out of a field again, or swaps them for the words as said, once
 * the field is found to still end with them before the caret. undoTyped and putBack both run
 * checkField, hand the tail it measured to replaceTail, log the outcome and then signal the owner.
 * follow sets aside the last replaced session that typed something, and undoPrevious starts an
 * undo on it. The coroutines look at a QPointer after every wait, since this object may be gone
 * when they resume.
 */
#include "Features/Dictation/Session/DictationTakeBack.h"

#include "Core/Async/Tasks.h"
#include "Features/Dictation/Focus/FocusProbe.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Models/Dictation/LanguageProfile.h"
#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Dictation/Insert/Inserter.h"
#include "Features/Dictation/Insert/Reconciler.h"
#include "Features/Dictation/Session/SessionRecord.h"

#include <QtCore/QTextBoundaryFinder>

namespace Velto {

namespace {

// Log lines and sentences are built outside the coroutines (GCC 12 and
// QStringLiteral inside coroutine bodies do not mix).
QString undoLine(const QString &key, const ReplaceOutcome &outcome)
{
    return QStringLiteral("session %1 undo %2").arg(key, DictationTakeBack::outcomeText(outcome));
}

QString asSaidSkipLine(const QString &key, const QString &reason)
{
    return QStringLiteral("session %1 as-said skip(%2)").arg(key, reason);
}

QString asSaidUsedLine(const QString &key, const ReplaceOutcome &outcome)
{
    return QStringLiteral("session %1 as-said used %2").arg(key, DictationTakeBack::outcomeText(outcome));
}

WidgetState undoUnavailable()
{
    return WidgetState::Error{QStringLiteral("Undo isn't available for this text"), std::nullopt};
}
WidgetState putBackFailed()
{
    return WidgetState::Error{QStringLiteral("Couldn't put your words back"), std::nullopt};
}

ReplaceOutcome skippedFor(const QString &reason)
{
    return ReplaceOutcome::Skipped{reason};
}
QString noReplacer()
{
    return QStringLiteral("unavailable");
}

// Steps back by graphemes, so `count` is in characters as a reader sees them, not in UTF-16 units.
// For "ok" plus an emoji of two units and a count of 2, the finder goes from 4 to 2 to 1 and the
// result is "k" with the whole emoji. A count past the start gives the whole text.
QString lastCharacters(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    for (int i = 0; i < count && finder.position() > 0; ++i)
        finder.toPreviousBoundary();
    return text.mid(finder.position());
}

qint64 wordCount(const QString &text)
{
    return std::max<qsizetype>(0, LanguageProfile::defaultProfile().countWords(text));
}

} // namespace

Hooks DictationTakeBack::Deps::hooks() const
{
    return {VELTO_HOOK(*this, tail), VELTO_HOOK(*this, probe), VELTO_HOOK(*this, focus), VELTO_HOOK(*this, widget)};
}

DictationTakeBack::DictationTakeBack(Deps deps, DictationLog &log, QObject *parent)
    : QObject(parent), m_deps(deps), m_log(log)
{
}

DictationTakeBack::~DictationTakeBack() = default;

QString DictationTakeBack::outcomeText(const ReplaceOutcome &outcome)
{
    if (const auto *r = outcome.as<ReplaceOutcome::Replaced>())
        return QStringLiteral("replaced(method: %1, verified: %2)")
            .arg(Velto::rawValue(r->method), r->verified ? QStringLiteral("true") : QStringLiteral("false"));
    // Whatever is not Replaced is taken to be Skipped, without a null check: a third kind of
    // outcome needs its own branch above.
    return QStringLiteral("skipped(\"%1\")").arg(outcome.as<ReplaceOutcome::Skipped>()->reason);
}

void DictationTakeBack::follow(const SessionPtr &current)
{
    // m_seen moves on even when nothing is kept. If A typed, B typed nothing and C follows,
    // m_previous stays A. A session whose words were already undone has no `typed` and is not kept
    // either.
    const SessionPtr replaced = std::exchange(m_seen, current);
    if (replaced && replaced != current && replaced->typed && !replaced->typed->isEmpty() && replaced->target)
        m_previous = replaced;
}

void DictationTakeBack::undoPrevious()
{
    // A successful undo clears `typed`, so saying it twice stops at this check instead of deleting
    // more text.
    const SessionPtr p = m_previous;
    if (!p || !p->typed || p->typed->isEmpty() || !p->target)
        return;
    // A session with no recorded insert method is treated as pasted.
    spawn(undoTyped(*p->typed, *p->target, p->landed.value_or(InsertMethod::paste), p));
}

QCoro::Task<DictationTakeBack::FieldCheck> DictationTakeBack::checkField(FocusTarget target, QString typed,
                                                                         InsertMethod landedBy)
{
    QPointer<DictationTakeBack> self(this);
    FieldCheck check;
    // Without a focus reader this stays default-constructed, and replaceGuard judges the target
    // against that.
    FocusTarget now;
    if (m_deps.focus) {
        auto reading = m_deps.focus->read();
        now = co_await std::move(reading);
    }
    // Both callers test their own QPointer before using the result, so this reason is never
    // logged.
    if (!self) {
        check.skip = noReplacer();
        co_return check;
    }
    std::optional<FieldRead> field;
    // An unreadable target is not read at all. With neither `tail` nor `probe`, `field` stays
    // empty too, and both cases end as "unreadable" below.
    if (target.readable) {
        if (self->m_deps.tail) {
            auto read = self->m_deps.tail->readField(target);
            field = co_await std::move(read);
        } else if (self->m_deps.probe) {
            auto read = self->m_deps.probe->readField(target);
            field = co_await std::move(read);
        }
        if (!self) {
            check.skip = noReplacer();
            co_return check;
        }
    }
    // The order of these checks decides which reason is logged: a refusal over the focus wins over
    // a missing field, and that over an unreadable or changed one.
    if (auto refusal = Inserter::replaceGuard(target, now)) {
        check.skip = refusal;
        co_return check;
    }
    if (!target.hasField) {
        check.skip = QString::fromLatin1("no_field");
        co_return check;
    }
    if (!target.readable || !field) {
        check.skip = QString::fromLatin1("unreadable");
        co_return check;
    }
    const std::optional<int> own = Inserter::ownTail(field->before, typed);
    if (!own) {
        check.skip = QString::fromLatin1("changed");
        co_return check;
    }
    // Count and tail are taken from the field's own text, not from `typed`, so the replacement is
    // told what actually stands before the caret.
    check.count = *own;
    check.tail = lastCharacters(field->before, *own);
    // Text that isn't plain passes only if it landed by the accessible method or the target's
    // range can be set. Count and tail are filled in even when this refuses, so callers must look
    // at `skip` first.
    if (!isPlainText(check.tail) && landedBy != InsertMethod::accessible && !target.rangeSettable)
        check.skip = QString::fromLatin1("complex_script");
    co_return check;
}

QCoro::Task<> DictationTakeBack::undoTyped(QString typed, FocusTarget target, InsertMethod landedBy, SessionPtr s)
{
    QPointer<DictationTakeBack> self(this);
    std::optional<ReplaceOutcome> outcome;
    if (typed.isEmpty())
        outcome = skippedFor(QString::fromLatin1("empty"));
    if (!outcome) {
        auto checking = checkField(target, typed, landedBy);
        const FieldCheck check = co_await std::move(checking);
        if (!self)
            co_return;
        if (check.skip) {
            outcome = skippedFor(*check.skip);
        } else if (!self->m_deps.tail) {
            outcome = skippedFor(noReplacer());
        } else {
            // Exactly the characters found to be the dictation's own go.
            TailReplacement r{check.count, 0, QString(), isPlainText(check.tail), check.tail};
            auto replacing = self->m_deps.tail->replaceTail(std::move(r), target, landedBy);
            outcome = co_await std::move(replacing);
            if (!self)
                co_return;
        }
    }
    // Each finished undo is logged, but only "complex_script" is shown to the user; the other
    // refusals leave the widget as it is.
    m_log.append(undoLine(s->clientKey, *outcome));
    if (const auto *skipped = outcome->as<ReplaceOutcome::Skipped>()) {
        if (skipped->reason == QLatin1String("complex_script"))
            self->m_deps.widget->set(undoUnavailable());
        co_return;
    }
    // Cleared before the signal, so that receivers and a later undoPrevious no longer see these
    // words as typed. The signal carries the coroutine's own copy.
    s->typed.reset();
    emit self->takenBack(s, typed, landedBy, wordCount(typed));
}

QCoro::Task<> DictationTakeBack::putBack(FocusTarget target, QString typed, QString asSaid, SessionPtr s,
                                         InsertMethod landedBy)
{
    QPointer<DictationTakeBack> self(this);
    // The offer is used up before any wait: a second click does nothing.
    s->asSaid.reset();
    // These refusals need no look at the field, so they are settled before the first wait.
    // `touched` is tested last: identical texts are reported as "identical" even if the user has
    // typed since.
    std::optional<QString> skip;
    if (typed.isEmpty())
        skip = QString::fromLatin1("no-text");
    else if (asSaid.trimmed().isEmpty())
        skip = QString::fromLatin1("empty-final");
    else if (asSaid == typed)
        skip = QString::fromLatin1("identical");
    else if (s->touched)
        skip = QString::fromLatin1("typed");
    FieldCheck check;
    if (!skip) {
        auto checking = checkField(target, typed, landedBy);
        check = co_await std::move(checking);
        if (!self)
            co_return;
        skip = check.skip;
    }
    // Unlike an undo, any refusal here is shown, and putBackEnded is still emitted, so a trace
    // line waiting on the offer can go.
    if (skip) {
        m_log.append(asSaidSkipLine(s->clientKey, *skip));
        self->m_deps.widget->set(putBackFailed());
        emit self->putBackEnded();
        co_return;
    }
    // Stands as the outcome when there is no `tail`, so that case is logged and shown like any
    // other refusal.
    ReplaceOutcome outcome = skippedFor(noReplacer());
    if (self->m_deps.tail) {
        TailReplacement r{check.count, 0, asSaid, isPlainText(check.tail), check.tail};
        auto replacing = self->m_deps.tail->replaceTail(std::move(r), target, landedBy);
        outcome = co_await std::move(replacing);
        if (!self)
            co_return;
    }
    m_log.append(asSaidUsedLine(s->clientKey, outcome));
    if (outcome.is<ReplaceOutcome::Skipped>()) {
        self->m_deps.widget->set(putBackFailed());
    } else {
        // Both copies change before wordsPutBack goes out. A later undo looks for session's
        // `typed` in the field, and with the old words it would find the field changed.
        s->typed = asSaid;
        s->texts.typed = asSaid;
        const qint64 words = wordCount(asSaid);
        const int changed = Reconciler::changedChars(typed, asSaid);
        emit self->wordsPutBack(s, asSaid, landedBy, words, changed);
        self->m_deps.widget->emitEvent(WidgetEvent{WidgetEvent::CorrectionLanded{changed}});
    }
    // The trace line carries the words now in the field.
    emit self->putBackEnded();
}

} // namespace Velto

#include "moc_DictationTakeBack.cpp"
