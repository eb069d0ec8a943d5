/*
 * Gets a text into the focused field by trying ways in order until one lands: an accessibility
 * write, a paste, or typed keys. insert() re-reads the focus, turns away targets it must not type
 * into, builds the list of ways and takes one reading of the field as a baseline; verify() later
 * compares new readings with that baseline to decide whether to stop or go on to the next way.
 * Paste ways borrow the clipboard: stage() saves the user's contents in m_pending, and
 * restoreNow() or the timer behind scheduleRestore() gives them back. Accessibility calls pass
 * through onTarget(), which chooses between the main thread and the single worker thread. The
 * coroutines may be suspended while the object is destroyed, so insert(), verify() and
 * settledKeys() check a QPointer before touching members again.
 */
#include "Features/Dictation/Insert/Inserter.h"

#include "Features/Dictation/Focus/FocusReading.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Insert/InsertStrategies.h"
#include "Features/Dictation/Insert/KeyDownTarget.h"
#include "Platform/Accessibility/Writer.h"
#include "Platform/Clock.h"
#include "Platform/Keys/KeyPoster.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QFuture>
#include <QtCore/QPromise>

#include <chrono>

namespace Velto {

using namespace std::chrono_literals;

namespace {

// Both paste ways get 500 ms and typed keys 300 ms. The default branch gives 200 ms to whatever is
// not named here, so a strategy added later gets the shortest watch unless it has its own case.
int budgetOf(InsertStrategy s)
{
    switch (s) {
    case InsertStrategy::pasteKeys:
    case InsertStrategy::pasteMenu: return Inserter::pasteBudgetMs;
    case InsertStrategy::keys: return Inserter::keysBudgetMs;
    default: return Inserter::accessibleBudgetMs;
    }
}

// The ways that go through the clipboard, and so need staging before and a restore after.
bool isPaste(InsertStrategy s)
{
    return s == InsertStrategy::pasteKeys || s == InsertStrategy::pasteMenu;
}

QString elsewhereLine(const FocusTarget &meant, const FocusTarget &front)
{
    QString now = front.app.appId.isEmpty() ? QStringLiteral("none") : front.app.appId;
    // A pid of 0 is left out, or two targets without a known process would compare equal and be
    // logged as two windows of one application.
    if (front.app.pid != 0 && front.app.pid == meant.app.pid)
        now = QStringLiteral("another window of ") + now;
    return QStringLiteral("insert kept: %1 is no longer in front (front: %2)").arg(meant.app.appId, now);
}

} // namespace

// Services holds references, so everything it names except the id, the log callback and the log
// pointer must outlive this object by construction.
Inserter::Inserter(Services services, QObject *parent) : QObject(parent), m_s(std::move(services))
{
    // One thread makes the queued accessibility calls run one after another, in the order they
    // were started.
    m_worker.setMaxThreadCount(1);
}

Inserter::~Inserter()
{
    // A queued job holds a plain pointer to the writer, so the destructor blocks until the running
    // jobs are done and none can outlast this object.
    m_worker.waitForDone();
}

// Applied to both sides of the comparison in verify(), so an editor that curls quotes or swaps
// spaces does not make an arrived text look lost.
QString Inserter::normalise(const QString &text)
{
    // Composing comes first: an "e" followed by U+0301 becomes the single U+00E9, and matches a
    // field that stores it that way.
    QString out = text.normalized(QString::NormalizationForm_C);
    for (QChar &c : out) {
        switch (c.unicode()) {
        case 0x2018:
        case 0x2019:
        case 0x201A:
        case 0x201B: c = QLatin1Char('\''); break;
        case 0x201C:
        case 0x201D:
        case 0x201E:
        case 0x201F: c = QLatin1Char('"'); break;
        case 0x00A0:
        case 0x2007:
        case 0x202F: c = QLatin1Char(' '); break;
        default: break;
        }
    }
    // Runs after the loop, so a trailing no-break space, by now a plain one, is dropped too. Only
    // one goes: a text ending in two spaces keeps one.
    if (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

// The callback wins over the dictation log; with neither set the line is dropped.
void Inserter::writeLog(const QString &line)
{
    if (m_s.log)
        m_s.log(line);
    else if (m_s.dictationLog)
        m_s.dictationLog->append(line);
}

// `word` is the strategy that landed or a reason such as "refused" or "exhausted". The dictated
// text is not a parameter, which keeps it out of the log.
QString Inserter::outcomeLine(const FocusTarget &target, const QString &word, bool verified, qint64 startMs) const
{
    return QStringLiteral("insert %1 class=%2 strategy=%3 verified=%4 ms=%5")
        .arg(target.logApp(), target.appClass.rawValue(), word,
             verified ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(m_s.clock.continuousMs() - startMs);
}

// Runs `work` with the writer that serves `pid` and returns its answer. `work` may run on the
// worker thread after the caller has suspended, so its captures must be held by value.
template <typename T, typename F>
QCoro::Task<T> Inserter::onTarget(qint32 pid, F work)
{
    // This process's own windows answer on the main thread.
    if (pid == m_s.desktop.ownPid()) {
        T own = work(m_s.ownWriter);
        co_return own;
    }
    // QPromise can only be moved while std::function needs a copyable callable, hence the shared
    // pointer.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    // Taken out here so that the job captures the writer alone and not `this`.
    Platform::Accessibility::Writer *writer = &m_s.writer;
    std::function<void()> job = [promise, writer, work]() {
        promise->addResult(work(*writer));
        promise->finish();
    };
    m_worker.start(std::move(job));
    // Suspends the coroutine instead of blocking, so the main thread keeps running while the other
    // application answers.
    T result = co_await future;
    co_return result;
}

QCoro::Task<bool> Inserter::writeSelectedText(FocusTarget target, QString text)
{
    if (!target.element)
        co_return false;
    // The job carries its own copy of the reference rather than the whole FocusTarget.
    const auto ref = FocusReading::refOf(*target.element);
    auto task = onTarget<bool>(target.app.pid, [ref, text](Platform::Accessibility::Writer &w) {
        return w.setSelectedText(ref, text);
    });
    const bool ok = co_await std::move(task);
    co_return ok;
}

// Callers must make sure that `target.element` is set: unlike writeSelectedText(), it is
// dereferenced here without a test. The same holds for selectedRange().
QCoro::Task<bool> Inserter::selectRange(FocusTarget target, Platform::Accessibility::TextRange range)
{
    const auto ref = FocusReading::refOf(*target.element);
    auto task = onTarget<bool>(target.app.pid, [ref, range](Platform::Accessibility::Writer &w) {
        return w.setSelectedRange(ref, range);
    });
    const bool ok = co_await std::move(task);
    co_return ok;
}

QCoro::Task<std::optional<Platform::Accessibility::TextRange>> Inserter::selectedRange(FocusTarget target)
{
    const auto ref = FocusReading::refOf(*target.element);
    auto task = onTarget<std::optional<Platform::Accessibility::TextRange>>(
        target.app.pid, [ref](Platform::Accessibility::Writer &w) { return w.selectedRange(ref); });
    const std::optional<Platform::Accessibility::TextRange> range = co_await std::move(task);
    co_return range;
}

QCoro::Task<bool> Inserter::pressPasteMenu(qint32 pid)
{
    // Without an answering bus nothing is queued, and the caller gets false at once.
    if (!m_s.desktop.busAnswers())
        co_return false;
    // The writer is given 350 ms for the menu; other accessibility calls queued on the worker wait
    // behind this one.
    auto task = onTarget<bool>(pid, [pid](Platform::Accessibility::Writer &w) {
        return w.pressPasteMenuItem(pid, std::chrono::milliseconds(menuDeadlineMs));
    });
    const bool ok = co_await std::move(task);
    co_return ok;
}

// Repeats the choices insert() makes, without sending anything. A change to the conditions in one
// has to be made in the other, or this would announce a way that insert() then skips.
std::optional<InsertStrategy> Inserter::firstWay(const FocusTarget &target)
{
    const bool canPost = m_s.keys.canPost();
    for (InsertStrategy s : m_only ? *m_only : m_ladder.active(target.appClass, target.hasField)) {
        // Changes the loop's copy, not the ladder. In this process's own windows the plain way
        // counts as the verified one, which then also needs a readable field.
        if (s == InsertStrategy::accessible && target.app.pid == m_s.desktop.ownPid())
            s = InsertStrategy::accessibleVerified;
        // Accessibility ways need an element, and the verified one a readable field; the others
        // need posting. That includes pasteMenu, which insert() also drops when keys can't be
        // posted.
        if (methodOf(s) == InsertMethod::accessible
                ? !target.element || (s == InsertStrategy::accessibleVerified && !target.readable)
                : !canPost)
            continue;
        // The Edit menu is pressed over the accessibility bus.
        if (s == InsertStrategy::pasteMenu && !m_s.desktop.busAnswers())
            continue;
        return s;
    }
    return std::nullopt;
}

// Neither stages nor restores the clipboard: what to paste, and giving the user's contents back,
// is up to the caller.
QCoro::Task<bool> Inserter::paste(FocusTarget target)
{
    if (target.appClass == AppClass::chromium) {
        auto menu = pressPasteMenu(target.app.pid);
        // A menu that could not be pressed is not final; control falls through to the paste keys.
        if (co_await std::move(menu))
            co_return true;
    }
    auto keys = InsertStrategies::pasteViaHID(m_s.keys, m_s.clock, target.appClass == AppClass::terminal);
    const bool ok = co_await std::move(keys);
    co_return ok;
}

QCoro::Task<Platform::Keys::KeyTally> Inserter::settledKeys()
{
    QPointer<Inserter> self(this);
    Platform::Keys::KeyTally tally = m_s.keys.tally();
    // Time of the last progress, not of the start: each key taken or lost renews the 6000 ms, so a
    // long text that is taken slowly is not cut off.
    qint64 moved = m_s.clock.continuousMs();
    while (tally.waiting() > 0) {
        co_await m_s.clock.sleep(std::chrono::milliseconds(pollMs));
        if (!self)
            co_return tally;
        const Platform::Keys::KeyTally now = m_s.keys.tally();
        // Lost keys count as progress too. If taken plus lost goes from 10 to 12 between two
        // polls, the patience starts over; if it stays at 10 for 6000 ms, the tally is returned
        // with keys still waiting.
        if (now.taken + now.lost != tally.taken + tally.lost)
            moved = m_s.clock.continuousMs();
        else if (m_s.clock.continuousMs() - moved >= keysPatienceMs)
            co_return now;
        tally = now;
    }
    co_return tally;
}

// Reads the field every 25 ms until the text shows before the caret or the budget is spent. The
// three answers steer insert(): only `untouched` can lead to another way being tried.
QCoro::Task<Inserter::Verdict> Inserter::verify(QString sent, FieldRead before, FocusTarget target, int budgetMs)
{
    QPointer<Inserter> self(this);
    const QString expected = normalise(sent);
    const qint64 deadline = m_s.clock.continuousMs() + budgetMs;
    std::optional<FieldRead> last;
    while (true) {
        auto readTask = m_s.probe.readField(target);
        std::optional<FieldRead> reading = co_await std::move(readTask);
        if (!self)
            co_return Verdict::unclear;
        if (reading) {
            const QString now = normalise(reading->before);
            // The ending alone proves nothing when the field already ended so: sending "ok" after
            // an existing "ok" also needs a changed text or caret. A text that normalises to
            // nothing, such as a single space, has no ending to look for and is confirmed by the
            // first reading.
            if (now.endsWith(expected)
                && (expected.isEmpty() || reading->before != before.before || reading->caret != before.caret))
                co_return Verdict::confirmed;
            // A later read that fails leaves this one in place, so the final answer rests on the
            // latest reading that worked.
            last = reading;
        }
        // Tested after the read, so the field is read at least once, and once more after the last
        // sleep.
        if (m_s.clock.continuousMs() >= deadline)
            break;
        co_await m_s.clock.sleep(std::chrono::milliseconds(pollMs));
        if (!self)
            co_return Verdict::unclear;
    }
    // With no reading at all the text may well have arrived; `untouched` would have it sent a
    // second time.
    if (!last)
        co_return Verdict::unclear;
    if (last->before == before.before && last->caret == before.caret)
        co_return Verdict::untouched;
    // The field changed, but not into what was expected. insert() counts this as landed and
    // unverified rather than risk doubling the text.
    co_return Verdict::unclear;
}

// The parameters are taken by value because the coroutine outlives the call that started it.
// Checks come first, cheapest and strictest in front, and nothing touches the clipboard or the
// keys until they have passed.
QCoro::Task<InsertResult> Inserter::insert(QString text, FocusTarget given, std::optional<RichPaste> rich)
{
    QPointer<Inserter> self(this);
    const qint64 start = m_s.clock.continuousMs();
    if (text.isEmpty())
        co_return InsertResult{InsertOutcome::Failed{QLatin1String("empty")}, given, std::nullopt};

    auto readTask = m_s.probe.read();
    FocusTarget fresh = co_await std::move(readTask);
    if (!self)
        co_return InsertResult{InsertOutcome::NotTyped{NotTypedReason::refused}, given, std::nullopt};

    // Either reading is enough: a field that was secure when the dictation began stays refused
    // even if the focus has moved since.
    if (fresh.secure || given.secure) {
        writeLog(outcomeLine(fresh, QLatin1String("refused"), false, start));
        co_return InsertResult{InsertOutcome::RefusedSecure{}, fresh, std::nullopt};
    }

    // Words go only to the application they were spoken for: when it closed
    // or another one came in front, nothing is typed anywhere.
    if (KeyDownTarget::compare(given, fresh) == KeyDownTarget::Verdict::elsewhere) {
        // Cleared so that lastMethod() and lastStrategy() don't report an earlier insert as the
        // result of this one.
        m_lastMethod.reset();
        m_lastStrategy.reset();
        writeLog(elsewhereLine(given, fresh));
        co_return InsertResult{InsertOutcome::NotTyped{NotTypedReason::moved}, given, std::nullopt};
    }

    // Within the same application a focus that moved off the field (to a
    // button, say) keeps the field the dictation began in.
    const FocusTarget target = fresh.app.pid == given.app.pid && !fresh.hasField ? given : fresh;
    const qint32 ownPid = m_s.desktop.ownPid();
    // Without a field in one of this process's own windows, keys or a paste would go to whatever
    // else is there, so it stops before the ladder.
    if (!target.hasField && target.app.pid == ownPid) {
        m_lastMethod.reset();
        m_lastStrategy.reset();
        writeLog(outcomeLine(target, QLatin1String("own-no-field"), false, start));
        co_return InsertResult{InsertOutcome::NotTyped{NotTypedReason::refused}, target, std::nullopt};
    }

    // The effective ladder.
    QList<InsertStrategy> ladder = m_only ? *m_only : m_ladder.active(target.appClass, target.hasField);
    if (target.app.pid == ownPid)
        for (InsertStrategy &s : ladder)
            if (s == InsertStrategy::accessible)
                s = InsertStrategy::accessibleVerified;
    const bool canPost = m_s.keys.canPost();
    bool droppedForPosting = false;
    // Keeps only the accessibility ways and remembers whether that removed something, which
    // decides at the end between `needsPermission` and `refused`.
    if (!canPost) {
        const qsizetype before = ladder.size();
        ladder.removeIf([](InsertStrategy s) { return methodOf(s) != InsertMethod::accessible; });
        droppedForPosting = ladder.size() != before;
    }

    // The baseline for verify(), taken before anything is sent. It serves every way tried, because
    // the loop goes on only when nothing was sent or the field still matches it. Without it a sent
    // text still lands, but unverified.
    std::optional<FieldRead> reading;
    if (!ladder.isEmpty() && target.readable) {
        auto fieldTask = m_s.probe.readField(target);
        reading = co_await std::move(fieldTask);
        if (!self)
            co_return InsertResult{InsertOutcome::NotTyped{NotTypedReason::refused}, target, std::nullopt};
    }
    const LineBreakRule rule = LineBreakPolicy::rule(target.appClass, target.app.appId, target.pane);

    // Walks a local copy, so the demotion further down affects later inserts and not this loop.
    for (InsertStrategy s : std::as_const(ladder)) {
        if (s == InsertStrategy::accessibleVerified && !reading)
            continue;
        const QString send = LineBreakPolicy::text(text, s, rule);
        if (send.isEmpty())
            continue;
        const bool paste = isPaste(s);
        // The rich form goes along only when the line break rule left the text as it was;
        // otherwise HTML and RTF would still carry the original breaks.
        const std::optional<RichPaste> richForm = paste && target.hasField && send == text ? rich : std::nullopt;

        bool sent = false;
        std::optional<Pending> staged;
        int fetchesBefore = 0;
        if (methodOf(s) == InsertMethod::accessible) {
            if (!target.element)
                continue;
            auto w = writeSelectedText(target, send);
            sent = co_await std::move(w);
        } else if (paste) {
            std::optional<Platform::Keys::KeyTally> keysBefore;
            // The count of lost keys means something for this paste only once earlier keys are
            // settled. The menu way posts no keys and needs no count.
            if (s != InsertStrategy::pasteMenu) {
                auto waiting = settledKeys();
                keysBefore = co_await std::move(waiting);
                if (!self)
                    co_return InsertResult{InsertOutcome::NotTyped{NotTypedReason::refused}, target, std::nullopt};
            }
            staged = stage(send, richForm);
            // Read after staging, so that a higher count later stands for a fetch of this text.
            fetchesBefore = m_s.clipboard.fetches();
            if (s == InsertStrategy::pasteMenu) {
                auto m = pressPasteMenu(target.app.pid);
                sent = co_await std::move(m);
            } else {
                auto k = InsertStrategies::pasteViaHID(m_s.keys, m_s.clock, target.appClass == AppClass::terminal);
                sent = co_await std::move(k);
                // A paste key the desktop refused pasted nothing.
                if (self && sent) {
                    auto settling = settledKeys();
                    // If 3 keys were lost before and 4 after, a key of this paste was refused, and
                    // the next way is tried.
                    sent = (co_await std::move(settling)).lost == keysBefore->lost;
                }
            }
            if (!self)
                co_return InsertResult{InsertOutcome::NotTyped{NotTypedReason::refused}, target, std::nullopt};
            // Nothing was pasted, so the user's contents go back before another way starts.
            if (!sent)
                restoreNow(*staged);
        } else {
            // Keys the desktop takes later are counted from here, once the
            // earlier ones are settled, and waited for before the field is
            // read: a key it refused drops the ones behind it.
            auto waiting = settledKeys();
            const Platform::Keys::KeyTally before = co_await std::move(waiting);
            if (!self)
                co_return InsertResult{InsertOutcome::NotTyped{NotTypedReason::refused}, target, std::nullopt};
            auto k = InsertStrategies::typeKeys(m_s.keys, m_s.clock, send, rule);
            const InsertStrategies::TypedKeys typed = co_await std::move(k);
            if (!self)
                co_return InsertResult{InsertOutcome::NotTyped{NotTypedReason::refused}, target, std::nullopt};
            auto settling = settledKeys();
            const Platform::Keys::KeyTally after = co_await std::move(settling);
            if (!self)
                co_return InsertResult{InsertOutcome::NotTyped{NotTypedReason::refused}, target, std::nullopt};
            // Posted means accepted by the poster; whether the keys reached the desktop shows in
            // the tallies below.
            sent = typed.posted;
            if (after.lost > before.lost) {
                const quint64 taken = after.taken - before.taken;
                // Part of the text is already in the field, so no other way may follow: it would
                // type that part again. With 40 keys taken before and 45 after, typedBy(5) gives
                // the length that went in; the rest is returned with `partly` for the caller.
                if (taken > 0) {
                    const qsizetype typedUnits = typed.typedBy(taken);
                    m_lastMethod.reset();
                    m_lastStrategy.reset();
                    writeLog(outcomeLine(target, QLatin1String("partly"), false, start));
                    co_return InsertResult{InsertOutcome::NotTyped{NotTypedReason::partly, send.mid(typedUnits)},
                                           target, send.left(typedUnits)};
                }
                sent = false; // not one key reached the field
            }
        }
        if (!self)
            co_return InsertResult{InsertOutcome::NotTyped{NotTypedReason::refused}, target, std::nullopt};
        // A way that reports its own failure is passed over without a demotion; only a silent
        // failure, found by verify(), is demoted.
        if (!sent)
            continue;

        bool verified = false;
        if (reading) {
            auto v = verify(send, *reading, target, budgetOf(s));
            const Verdict verdict = co_await std::move(v);
            if (!self)
                co_return InsertResult{InsertOutcome::NotTyped{NotTypedReason::refused}, target, std::nullopt};
            // A paste the target fetched was delivered, whatever the field
            // shows: never demote it nor type the text a second time.
            const bool fetched = paste && m_s.clipboard.fetches() > fetchesBefore;
            if (paste) {
                // Until the target has fetched our text, a late paste would
                // take whatever is on the clipboard: keep ours a while.
                if (fetched)
                    restoreNow(*staged);
                else
                    scheduleRestore(*staged, restoreGraceMs);
            }
            // After an unfetched paste a restore is already scheduled here. If the next way pastes
            // too, stage() cancels it and carries the saved user contents over.
            if (verdict == Verdict::untouched && !fetched) {
                m_ladder.demote(s, target.appClass);
                continue;
            }
            verified = verdict == Verdict::confirmed;
        } else if (paste) {
            // With no reading there is no telling when the paste arrives, so our text stays on the
            // clipboard for the 1200 ms grace.
            scheduleRestore(*staged, restoreGraceMs);
        }

        m_lastMethod = methodOf(s);
        m_lastStrategy = s;
        writeLog(outcomeLine(target, rawValue(s), verified, start));
        co_return InsertResult{InsertOutcome::Landed{methodOf(s), verified}, target, send};
    }

    m_lastMethod.reset();
    m_lastStrategy.reset();
    // Permission is named as the reason only when posting is impossible and that cost a way, or
    // there was no way to begin with.
    if (!canPost && (ladder.isEmpty() || droppedForPosting)) {
        // Linux has nothing to ask: posting is possible on X11 with XTest
        // or not at all (Wayland). The flag keeps the one-time ask's place.
        m_askedForPostEvents = true;
        writeLog(outcomeLine(target, QLatin1String("no-post-events"), false, start));
        co_return InsertResult{InsertOutcome::NotTyped{NotTypedReason::needsPermission}, target, std::nullopt};
    }
    writeLog(outcomeLine(target, QLatin1String("exhausted"), false, start));
    co_return InsertResult{InsertOutcome::NotTyped{NotTypedReason::refused}, target, std::nullopt};
}

// --- The user's clipboard around our pastes ---

void Inserter::copyOnly(const QString &text)
{
    // The timer and its snapshot go first, or a restore from an earlier paste would replace the
    // text the user is about to paste. The contents saved before that paste are given up.
    m_restoreTask.cancel();
    m_pending.reset();
    m_s.clipboard.copy(text, m_s.sourceId);
}

Platform::ClipboardSnapshot Inserter::snapshotForWrite()
{
    // A second paste in a row must not save our own first text as the
    // user's: while our write is still there, the user's contents are the
    // ones saved before it.
    if (m_pending && m_s.clipboard.changeCount() == m_pending->changeCount && m_s.clipboard.ownsContents())
        return m_pending->snapshot;
    return m_s.clipboard.snapshot();
}

Inserter::Pending Inserter::stage(const QString &text, const std::optional<RichPaste> &rich)
{
    // Has to run before m_pending is reset: snapshotForWrite() reads it to find the user's
    // contents from before a previous paste. With "A" on the clipboard and two pastes in quick
    // succession, the second still saves "A".
    Platform::ClipboardSnapshot snapshot = snapshotForWrite();
    m_restoreTask.cancel();
    m_pending.reset();
    Platform::StagedText staged{text, std::nullopt, std::nullopt};
    if (rich) {
        staged.html = rich->html;
        staged.rtf = rich->rtf;
    }
    const int count = m_s.clipboard.writeStaged(staged, m_s.sourceId);
    m_pending = Pending{std::move(snapshot), count};
    // Returns a copy, so the caller can still restore after m_pending has been cleared.
    return *m_pending;
}

// Pass a separate copy, as insert() does: a reference to the value inside m_pending would dangle
// after the reset.
void Inserter::restoreNow(const Pending &pending)
{
    m_restoreTask.cancel();
    m_pending.reset();
    m_s.clipboard.restore(pending.snapshot, pending.changeCount);
}

// Replaces an earlier timer, so at most one restore is waiting at a time.
void Inserter::scheduleRestore(const Pending &pending, int delayMs)
{
    m_restoreTask.cancel();
    m_pending = pending;
    QPointer<Inserter> self(this);
    Platform::Clock *clock = &m_s.clock;
    const int expected = pending.changeCount;
    m_restoreTask = start([self, clock, delayMs, expected](CancelToken token) -> QCoro::Task<> {
        try {
            co_await clock->sleep(std::chrono::milliseconds(delayMs), token);
        } catch (const Cancelled &) {
            // Cancelled means a newer paste, a copy or an immediate restore has taken over; the
            // clipboard is left to it.
            co_return;
        }
        // The cancel can also come once the sleep is over, so the token is tested again, along
        // with the object's life.
        if (self && !token.isCancelled())
            self->fireRestore(expected);
    });
}

void Inserter::fireRestore(int expected)
{
    // A timer started for change count 7 does nothing once a later paste has put count 8 in
    // m_pending.
    if (!m_pending || m_pending->changeCount != expected)
        return;
    // Moved out and cleared first, so restorePending() is already false while the clipboard
    // changes. This runs inside m_restoreTask, and unlike restoreNow() it does not cancel that
    // task.
    const Pending pending = std::move(*m_pending);
    m_pending.reset();
    m_s.clipboard.restore(pending.snapshot, pending.changeCount);
}

} // namespace Velto

#include "moc_Inserter.cpp"
