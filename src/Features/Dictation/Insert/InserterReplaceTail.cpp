// Correcting and undoing the end of text already typed into a field.

#include "Features/Dictation/Focus/FocusReading.h"
#include "Features/Dictation/Insert/FormatDoc.h"
#include "Features/Dictation/Insert/InsertStrategies.h"
#include "Features/Dictation/Insert/Inserter.h"
#include "Platform/Accessibility/Writer.h"
#include "Platform/Clock.h"
#include "Platform/Keys/KeyPoster.h"

#include <chrono>

namespace Velto {

using Platform::Accessibility::TextRange;
namespace Keysym = Platform::Keys::Keysym;

namespace {

// Each reason must be a plain Latin-1 literal, as it is converted byte by byte.
ReplaceOutcome skipped(const char *reason)
{
    return ReplaceOutcome::Skipped{QString::fromLatin1(reason)};
}

// The text without its last `n` characters.
QString withoutLast(const QString &text, int n)
{
    // Counts graphemes, so a letter with its combining mark goes as one. An `n` at or above the
    // count gives an empty string.
    const QStringList chars = graphemes(text);
    QString out;
    for (qsizetype i = 0; i < chars.size() - n; ++i)
        out += chars[i];
    return out;
}

// Joins the characters in the half-open range from `from` up to, but not including, `to`; it
// reaches the end only when `to` is the size.
QString lastOf(const QStringList &chars, qsizetype from, qsizetype to)
{
    QString out;
    for (qsizetype i = from; i < to; ++i)
        out += chars[i];
    return out;
}

} // namespace

// Gives the reason to refuse, or nothing when the replacement may go on. Windows are not compared
// here, only process and element.
std::optional<QString> Inserter::replaceGuard(const FocusTarget &target, const FocusTarget &now)
{
    if (now.secure)
        return QStringLiteral("secure");
    if (now.app.pid != target.app.pid)
        return QStringLiteral("moved");
    // Elements are compared only when both reads have one; otherwise the matching process is
    // enough.
    if (target.element && now.element && !(*target.element == *now.element))
        return QStringLiteral("moved");
    return std::nullopt;
}

// Turns counts of characters into a range in UTF-16 units, measured back from the caret, so
// `beforeCaret` may start in the middle of the field. For "abcdef" with the caret at 6, deleting 2
// and keeping 1 gives location 3 and length 2, the "de". An emoji of two units counts as one in
// deleteCount but adds 2 to the length.
std::optional<TextRange> Inserter::tailRange(const QString &beforeCaret, qint64 caret, int deleteCount, int keepSuffix)
{
    if (deleteCount < 0 || keepSuffix < 0)
        return std::nullopt;
    const QStringList chars = graphemes(beforeCaret);
    if (chars.size() < qsizetype(deleteCount) + keepSuffix)
        return std::nullopt;
    const qsizetype keptFrom = chars.size() - keepSuffix;
    const qint64 kept = lastOf(chars, keptFrom, chars.size()).size();
    const qint64 deleted = lastOf(chars, keptFrom - deleteCount, keptFrom).size();
    // Negative when the caret offset is smaller than the text said to stand before it; the two
    // readings do not fit together then.
    const qint64 location = caret - kept - deleted;
    if (location < 0)
        return std::nullopt;
    return TextRange{location, deleted};
}

// Key presses are counted one per character, so everything the caret crosses or deletes has to be
// plain: the caller's flag covers the text it knows, the loop covers what the field really holds.
// The start is clamped to 0 here because a field that is too short is refused later, by tailRange.
std::optional<QString> Inserter::keysPathRefusal(const TailReplacement &r, const std::optional<FieldRead> &before)
{
    if (!r.plain)
        return QStringLiteral("complex_script");
    if (before) {
        const QStringList chars = graphemes(before->before);
        const qsizetype from = std::max<qsizetype>(0, chars.size() - r.deleteCount - r.keepSuffix);
        for (qsizetype i = from; i < chars.size(); ++i)
            if (!isPlainCharacter(chars[i]))
                return QStringLiteral("complex_script");
    }
    return std::nullopt;
}

// Finds how many characters at the end of the field are the typed text, allowing for quotes or
// spaces the application exchanged. A field ending in a curly-quoted "it’s" matches a typed "it's"
// with 4.
std::optional<int> Inserter::ownTail(const QString &field, const QString &typed)
{
    const QString want = normalise(typed);
    if (typed.isEmpty() || want.isEmpty())
        return std::nullopt;
    const QStringList chars = graphemes(field);
    const int count = int(graphemes(typed).size());
    // The exact count is tried first, then one more and one fewer, so a near match never wins over
    // the exact one.
    for (int n : {count, count + 1, count - 1}) {
        if (n < 1 || n > chars.size())
            continue;
        if (normalise(lastOf(chars, chars.size() - n, chars.size())) == want)
            return n;
    }
    return std::nullopt;
}

// An undo is a tail replacement with no new text and no suffix to keep: "hello" becomes
// deleteCount 5. It runs through the same guards as a correction.
QCoro::Task<ReplaceOutcome> Inserter::undo(QString inserted, FocusTarget target, InsertMethod landedBy)
{
    if (inserted.isEmpty())
        co_return skipped("empty");
    TailReplacement r{int(graphemes(inserted).size()), 0, QString(), isPlainText(inserted), inserted};
    auto task = replaceTail(std::move(r), std::move(target), landedBy);
    const ReplaceOutcome outcome = co_await std::move(task);
    co_return outcome;
}

// Picks the way to edit and changes nothing until the fresh focus read has passed replaceGuard.
// The accessible way is tried first where it applies; the keys way follows only if the first left
// the matter undecided.
QCoro::Task<ReplaceOutcome> Inserter::replaceTail(TailReplacement r, FocusTarget target, InsertMethod landedBy)
{
    QPointer<Inserter> self(this);
    if (r.deleteCount < 0 || r.keepSuffix < 0)
        co_return skipped("range");
    if (r.deleteCount == 0 && r.text.isEmpty())
        co_return skipped("empty");
    if (!target.hasField)
        co_return skipped("no_field");
    auto readTask = m_s.probe.read();
    const FocusTarget now = co_await std::move(readTask);
    if (!self)
        co_return skipped("moved");
    if (auto reason = replaceGuard(target, now))
        co_return ReplaceOutcome::Skipped{*reason};
    // The fresh read is preferred, as its element and flags are current; the stored target serves
    // when the new read found no field.
    const FocusTarget working = now.hasField ? now : target;

    // Text that landed through accessibility is only ever corrected that way: without an element
    // or a decision it is skipped with "range" and never reaches the keys.
    if (landedBy == InsertMethod::accessible || (working.rangeSettable && !m_replaceByKeys)) {
        if (working.element) {
            auto accessibleTask = replaceViaAccessible(r, working, landedBy);
            const AccessibleReplace byAccessibility = co_await std::move(accessibleTask);
            if (!self)
                co_return skipped("moved");
            if (byAccessibility.answer == AccessibleAnswer::decided)
                co_return *byAccessibility.outcome;
            if (landedBy == InsertMethod::accessible)
                co_return skipped("range");
        } else if (landedBy == InsertMethod::accessible) {
            co_return skipped("range");
        }
    }
    auto keysTask = replaceViaKeys(std::move(r), working, landedBy);
    const ReplaceOutcome outcome = co_await std::move(keysTask);
    co_return outcome;
}

// Selects the tail and writes over the selection, then reads the field back. A decided answer ends
// the replacement; an empty AccessibleReplace means nothing was changed, and replaceTail chooses
// what comes next.
QCoro::Task<Inserter::AccessibleReplace> Inserter::replaceViaAccessible(TailReplacement r, FocusTarget target,
                                                                        InsertMethod landedBy)
{
    QPointer<Inserter> self(this);
    auto decided = [](ReplaceOutcome o) { return AccessibleReplace{AccessibleAnswer::decided, std::move(o)}; };
    auto readTask = m_s.probe.readField(target);
    const std::optional<FieldRead> read = co_await std::move(readTask);
    if (!self)
        co_return AccessibleReplace{};
    if (!read)
        co_return decided(skipped("unreadable"));
    auto selTask = selectedRange(target);
    const std::optional<TextRange> sel = co_await std::move(selTask);
    if (!self)
        co_return AccessibleReplace{};
    // The offsets below come from the field read, so the selection must be a bare caret at that
    // same place. A selection made by the user is left alone.
    if (!sel || sel->length != 0 || sel->location != read->caret)
        co_return decided(skipped("selection"));
    const auto range = tailRange(read->before, read->caret, r.deleteCount, r.keepSuffix);
    if (!range)
        co_return decided(skipped("short"));

    // Where the caret goes back to if the write does not take effect.
    const TextRange caretBack{std::max<qint64>(0, read->caret), 0};
    auto selectTask = selectRange(target, *range);
    bool written = co_await std::move(selectTask);
    if (!self)
        co_return AccessibleReplace{};
    if (written) {
        auto writeTask = writeSelectedText(target, r.text);
        written = co_await std::move(writeTask);
        if (!self)
            co_return AccessibleReplace{};
    }
    // Collapses the selection again before giving up, since the keys way counts its presses from a
    // bare caret.
    if (!written) {
        auto back = selectRange(target, caretBack);
        co_await std::move(back);
        co_return AccessibleReplace{};
    }

    const QString expected = withoutLast(read->before, r.deleteCount + r.keepSuffix) + r.text;
    const qint64 expectedCaret = range->location + r.text.size();
    const qint64 kept = read->caret - (range->location + range->length);
    auto read2Task = m_s.probe.readField(target);
    const std::optional<FieldRead> read2 = co_await std::move(read2Task);
    if (!self)
        co_return AccessibleReplace{};
    // The write was accepted, so this counts as replaced though unverified. Falling through to the
    // keys could edit the text a second time.
    if (!read2)
        co_return decided(ReplaceOutcome::Replaced{InsertMethod::accessible, false});
    // endsWith and not equality, so that a read reaching further back still matches. The caret
    // then moves over the kept suffix, to 11 in the example above.
    if (read2->caret == expectedCaret && normalise(read2->before).endsWith(normalise(expected))) {
        auto past = selectRange(target, TextRange{std::max<qint64>(0, expectedCaret + kept), 0});
        co_await std::move(past);
        co_return decided(ReplaceOutcome::Replaced{InsertMethod::accessible, true});
    }
    // A write that changed nothing: the text and caret as before, or our
    // selection still standing (an accepted write always collapses it).
    bool unchanged = read2->before == read->before && read2->caret == read->caret;
    // A caret at the start of the range can also mean the selection still stands, so the selection
    // itself is read again. An empty range has no selection to find.
    if (!unchanged && read2->caret == range->location && range->length > 0) {
        auto selAgain = selectedRange(target);
        const std::optional<TextRange> still = co_await std::move(selAgain);
        if (!self)
            co_return AccessibleReplace{};
        unchanged = still == *range;
    }
    if (unchanged) {
        auto back = selectRange(target, caretBack);
        co_await std::move(back);
        // The keys are no alternative for text that landed by accessibility, so the ignored write
        // is final here; otherwise the undecided answer lets them try.
        if (landedBy == InsertMethod::accessible)
            co_return decided(skipped("ax_ignored"));
        co_return AccessibleReplace{};
    }
    // Something changed, but not into the expected text: reported as replaced and unverified, and
    // not attempted again.
    co_return decided(ReplaceOutcome::Replaced{InsertMethod::accessible, false});
}

// Steps left over the kept suffix, deletes backwards, inserts the new text and steps right again.
// All refusals that can be known beforehand come before the first key press.
QCoro::Task<ReplaceOutcome> Inserter::replaceViaKeys(TailReplacement r, FocusTarget target, InsertMethod landedBy)
{
    using namespace std::chrono_literals;
    QPointer<Inserter> self(this);
    if (!m_s.keys.canPost())
        co_return skipped("no_post_events");
    if (r.deleteCount > replaceKeysLimit || r.keepSuffix > replaceKeysLimit)
        co_return skipped("too_long");
    std::optional<FieldRead> read;
    if (target.readable) {
        auto readTask = m_s.probe.readField(target);
        read = co_await std::move(readTask);
        if (!self)
            co_return skipped("keys");
    }
    // Without a read nothing shows what the backspaces would hit, so only a short deletion is
    // allowed.
    if (!read && r.deleteCount > blindDeleteLimit)
        co_return skipped("blind_cap");
    if (auto reason = keysPathRefusal(r, read))
        co_return ReplaceOutcome::Skipped{*reason};

    std::optional<FieldRead> expectation;
    std::optional<QString> removed = r.removed;
    if (read) {
        const auto range = tailRange(read->before, read->caret, r.deleteCount, r.keepSuffix);
        if (!range)
            co_return skipped("short");
        // What the field should hold before the caret once the deletion has arrived; the polling
        // below compares against it.
        expectation = FieldRead{withoutLast(read->before, r.deleteCount + r.keepSuffix), range->location};
        const QStringList chars = graphemes(read->before);
        // The field's own characters replace the caller's version, so a retype puts back what
        // really stood there, including anything the application had altered.
        removed = lastOf(chars, chars.size() - r.keepSuffix - r.deleteCount, chars.size() - r.keepSuffix);
    }

    if (r.keepSuffix > 0) {
        auto left = InsertStrategies::presses(m_s.keys, m_s.clock, Keysym::left, r.keepSuffix);
        if (!co_await std::move(left))
            co_return skipped("keys");
    }
    if (r.deleteCount > 0) {
        auto back = InsertStrategies::presses(m_s.keys, m_s.clock, Keysym::backSpace, r.deleteCount);
        if (!co_await std::move(back))
            co_return skipped("keys");
    }
    if (!self)
        co_return skipped("keys");

    // From here on the user's words are gone: something always takes
    // their place.
    std::optional<FieldRead> afterDeletion;
    // Posted keys take effect later, so the field is polled until the deletion shows. The deadline
    // is tested after the read, which makes at least one read certain. On timeout the insertion
    // still goes ahead, with afterDeletion empty and the result unverified.
    if (expectation) {
        const qint64 deadline = m_s.clock.continuousMs() + deletionCheckMs;
        const QString want = normalise(expectation->before);
        while (true) {
            auto fieldTask = m_s.probe.readField(target);
            const std::optional<FieldRead> now = co_await std::move(fieldTask);
            if (!self)
                co_return skipped("keys");
            if (now && now->caret == expectation->caret && normalise(now->before).endsWith(want)) {
                // The text as read now, not the expected one, becomes the base that verify
                // compares the insertion with.
                afterDeletion = FieldRead{now->before, expectation->caret};
                break;
            }
            if (m_s.clock.continuousMs() >= deadline)
                break;
            co_await m_s.clock.sleep(std::chrono::milliseconds(pollMs));
            if (!self)
                co_return skipped("keys");
        }
    } else {
        // With no field to read, a fixed pause is all that separates the deletion from the
        // insertion.
        co_await m_s.clock.sleep(std::chrono::milliseconds(blindPauseMs));
        if (!self)
            co_return skipped("keys");
    }

    const LineBreakRule rule = LineBreakPolicy::rule(target.appClass, target.app.appId, target.pane);
    // Only words that were typed are corrected by typing; every other method that gets here
    // pastes.
    const InsertStrategy way = landedBy == InsertMethod::keys ? InsertStrategy::keys : InsertStrategy::pasteKeys;
    // May differ from r.text, as line breaks can be flattened, so the verification below uses
    // `send`.
    const QString send = LineBreakPolicy::text(r.text, way, rule);
    bool verified = false;

    if (!send.isEmpty() && landedBy == InsertMethod::keys) {
        auto typeTask = InsertStrategies::typeUnicode(m_s.keys, m_s.clock, send, rule);
        const bool typed = co_await std::move(typeTask);
        if (!self)
            co_return skipped("keys");
        if (!typed) {
            // The deleted words go back where the new ones could not go.
            if (removed && !removed->isEmpty()) {
                auto retype = InsertStrategies::typeUnicode(m_s.keys, m_s.clock, *removed, rule);
                co_await std::move(retype);
            }
            co_return skipped("keys");
        }
        if (afterDeletion) {
            auto v = verify(send, *afterDeletion, target, keysBudgetMs);
            verified = co_await std::move(v) == Verdict::confirmed;
            if (!self)
                co_return skipped("keys");
        }
    } else if (!send.isEmpty()) {
        const Pending staged = stage(send, std::nullopt);
        // Sampled after staging and before the paste, so a higher count later means something
        // fetched the text from the clipboard in between.
        const int fetchesBefore = m_s.clipboard.fetches();
        auto pasteTask = paste(target);
        const bool pasted = co_await std::move(pasteTask);
        if (!self)
            co_return skipped("keys");
        if (!pasted) {
            // Nothing was pasted, so the staged text need not wait for a late reader.
            restoreNow(staged);
            // The deleted words go back where the new ones could not go.
            if (removed && !removed->isEmpty()) {
                auto retype = InsertStrategies::typeUnicode(m_s.keys, m_s.clock, *removed, rule);
                co_await std::move(retype);
            }
            co_return skipped("keys");
        }
        if (afterDeletion) {
            auto v = verify(send, *afterDeletion, target, pasteBudgetMs);
            const Verdict verdict = co_await std::move(v);
            if (!self)
                co_return skipped("keys");
            verified = verdict == Verdict::confirmed;
            // Until the target has fetched our text a late paste would take
            // whatever is on the clipboard: keep ours a while then.
            if (verified || m_s.clipboard.fetches() > fetchesBefore)
                restoreNow(staged);
            else
                scheduleRestore(staged, restoreGraceMs);
        } else {
            // There is no base to verify against, so the staged text stays for the grace period
            // and is then replaced by the user's contents.
            scheduleRestore(staged, restoreGraceMs);
        }
    } else {
        // A pure deletion has nothing to insert; seeing the deletion in the field is the whole
        // proof.
        verified = afterDeletion.has_value();
    }

    // Brings the caret back behind the kept suffix. The result is ignored because the replacement
    // itself is already done.
    if (r.keepSuffix > 0) {
        auto right = InsertStrategies::presses(m_s.keys, m_s.clock, Keysym::right, r.keepSuffix);
        co_await std::move(right);
    }
    co_return ReplaceOutcome::Replaced{landedBy, verified};
}

} // namespace Velto
