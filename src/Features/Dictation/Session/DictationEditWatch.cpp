/*
 * Follows a dictation from the words it typed to the lessons drawn from them. schedule starts the
 * coroutine run, which sleeps, checks that no newer dictation has taken the field, reads it back
 * and hands both texts to learn; learn updates the local stores and starts a second coroutine,
 * runOffer, through offerToAccount. Both coroutines are static and hold a QPointer to the watch,
 * which must be tested again after a co_await, because the watch may be destroyed while they are
 * suspended. Two key sets limit a dictation to one watch and one learning pass. Answers from the
 * account return to the dictionary through apply.
 */
#include "Features/Dictation/Session/DictationEditWatch.h"
#include "Features/Dictation/Session/StageText.h"

#include "Features/Dictation/Session/SessionRecord.h"

#include "Auth/SessionStore.h"
#include "Features/Dictation/Focus/FocusProbe.h"
#include "Features/Dictation/Format/DictationLearned.h"
#include "Models/Dictation/OutputRuleStore.h"
#include "Features/Dictation/Format/StyleMemory.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Insert/Inserter.h"
#include "Features/Dictation/Records/AutoLearn.h"
#include "Features/Dictation/Records/DictationDictionary.h"
#include "Features/Dictation/Records/DictationHistory.h"
#include "Features/Dictation/Records/DictationSync.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Clock.h"
#include "Platform/UserDefaults.h"

// Thirty seconds after words landed, the field is read again: an edit is
// recorded for the history upload, and what the user kept teaches the
// style, the letters, spellings on this computer, lessons for the account
// and romanised spellings. Only the learning lines of the log name words.

namespace Velto {

namespace {

using namespace StageText;

// The client key in front ties a log line to its dictation, since watches of several dictations
// can overlap in the log.
void say(DictationLog &log, const QString &clientKey, const QString &rest)
{
    log.append(QStringLiteral("session ") + clientKey + u' ' + rest);
}

QString unreadableLine()
{
    return QStringLiteral("edit watch: the field would not give its value, recording nothing");
}

QString learnNotAskedLine(const QString &reason)
{
    return QStringLiteral("learn account: not asked (") + reason + u')';
}

/// The text as the field compares it: trimmed, quotes and spaces folded.
QString comparable(const QString &text)
{
    return Inserter::normalise(text.trimmed());
}

} // namespace

// True means the older session may go on reading and learning. A missing target or another process
// is taken as a different field, and so is a known element against an unknown one. With the same
// pid on both sides, the answer is false only when both elements are unknown or both are known and
// equal.
bool DictationEditWatch::ownsField(const std::optional<FocusTarget> &mine, const std::optional<FocusTarget> &newer)
{
    if (!mine || !newer || mine->app.pid != newer->app.pid)
        return true;
    // Same process: the elements decide. Two unknown elements may well be
    // the same field, so the older session yields.
    if (!mine->element && !newer->element)
        return false;
    if (!mine->element || !newer->element)
        return true;
    return !(*mine->element == *newer->element);
}

// The view, the rules and the log are kept as references, so they must outlive the watch just as
// the pointers in the dependencies must.
DictationEditWatch::DictationEditWatch(Deps deps, const SessionView &view, const SessionRules &rules, DictationLog &log,
                                       QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_view(view), m_rules(rules), m_log(log)
{
}

DictationEditWatch::~DictationEditWatch() = default;

Hooks DictationEditWatch::Deps::hooks() const
{
    return {
        VELTO_HOOK(*this, clock),      VELTO_HOOK(*this, defaults), VELTO_HOOK(*this, history),
        VELTO_HOOK(*this, dictionary), VELTO_HOOK(*this, learned),  VELTO_HOOK(*this, sync),
        VELTO_HOOK(*this, settings),   VELTO_HOOK(*this, probe),    VELTO_HOOK(*this, syncNudge),
    };
}

Hooks DictationEditWatch::FieldReader::hooks() const
{
    return {VELTO_HOOK(*this, sameTarget), VELTO_HOOK(*this, readValue)};
}

Hooks DictationEditWatch::hooks() const
{
    Hooks all = prefixed(QStringLiteral("Deps"), m_deps.hooks());
    all += prefixed(QStringLiteral("FieldReader"), m_fieldReader.hooks());
    return all;
}

// Compares sessions by address first: the current session cannot be displaced by itself, and with
// no current session nobody else claims the field. Only a different current session goes on to the
// comparison of targets.
bool DictationEditWatch::stillOwns(const SessionRecord &s) const
{
    const std::shared_ptr<SessionRecord> current = m_view.currentSession();
    if (!current || current.get() == &s)
        return true;
    return ownsField(s.target, current->target);
}

void DictationEditWatch::schedule(const SessionPtr &s, const FocusTarget &target)
{
    // One watch per dictation, however often its words are (re)typed.
    if (!s || !target.readable || !s->typed || m_watchedKeys.contains(s->clientKey))
        return;
    // The default reader is built on first need, and only if no readValue was set before. Its
    // lambdas hold the probe weakly: once the probe is gone, sameTarget answers false and
    // readValue gives no value, so a waiting watch ends without learning.
    if (!m_fieldReader.readValue && m_deps.probe) {
        QPointer<FocusProbe> probe(m_deps.probe);
        m_fieldReader.sameTarget = [probe](FocusTarget t) -> QCoro::Task<bool> {
            if (!probe)
                co_return false;
            co_return co_await probe->sameTarget(std::move(t));
        };
        m_fieldReader.readValue = [probe](FocusTarget t) -> QCoro::Task<std::optional<QString>> {
            if (!probe)
                co_return std::nullopt;
            co_return co_await probe->readValue(std::move(t));
        };
    }
    if (!m_fieldReader.readValue)
        return;
    // Marked only after a reader was found. A call that returned above leaves the key free, so a
    // later call for the same dictation can still start its watch.
    m_watchedKeys.insert(s->clientKey);
    // The target and the typed words are copied into the coroutine, since the caller's references
    // need not last through the sleep.
    spawn(run(QPointer<DictationEditWatch>(this), s, target, *s->typed));
}

QCoro::Task<> DictationEditWatch::run(QPointer<DictationEditWatch> self, SessionPtr s, FocusTarget target,
                                      QString typed)
{
    if (!self)
        co_return;
    // The watch goes on after an interrupted sleep.
    try {
        co_await self->m_deps.clock->sleep(std::chrono::milliseconds(editWatchMs));
    } catch (const Cancelled &) {
    }
    if (!self || !self->stillOwns(*s))
        co_return;
    // The function is copied into a local on purpose. A coroutine lambda reaches its captures
    // through the lambda object, so that object has to stay alive until the await ends, even if
    // the watch is destroyed or gets another reader. The same holds for readValue below. Without a
    // sameTarget function the check is left out and the field is read directly.
    if (auto same = self->m_fieldReader.sameTarget) {
        const bool still = co_await same(target);
        if (!self || !still)
            co_return;
    }
    auto read = self->m_fieldReader.readValue;
    const std::optional<QString> value = co_await read(target);
    if (!self)
        co_return;
    // No value is not the same as an empty one: an empty field goes on and counts as an edit,
    // since it no longer contains the typed words.
    if (!value) {
        say(self->m_log, s->clientKey, unreadableLine());
        co_return;
    }
    // Asked again because the reads above suspended. A newer dictation may have typed into the
    // field meanwhile, and its words would pass for the user's own edits.
    if (!self->stillOwns(*s))
        co_return;
    // A correction since may have replaced the words first typed.
    typed = s->typed.value_or(typed);
    const QString typedForm = comparable(typed);
    // Any text contains the empty string, so the test below could not tell an edit from untouched
    // words.
    if (typedForm.isEmpty())
        co_return;
    // The whole field is compared: the user may have moved the words too.
    if (!Inserter::normalise(*value).contains(typedForm)) {
        // The edit is recorded before the nudge, so the sync that is asked for finds it in the
        // history. The wait is also a suspension, hence the new checks of self and of ownership
        // before learning.
        co_await self->m_deps.history->markEdited(s->clientKey);
        if (!self)
            co_return;
        if (self->m_deps.syncNudge)
            self->m_deps.syncNudge->scheduleSync();
        if (!self->stillOwns(*s))
            co_return;
    }
    // Reached for untouched words as well: the style reading takes them too, and the letters step
    // inside learn repeats the containment test for itself.
    self->learn(s, typed, *value, target);
}

void DictationEditWatch::learn(const SessionPtr &s, const QString &typed, const QString &kept,
                               const FocusTarget &target)
{
    if (m_learnedKeys.contains(s->clientKey))
        return;
    // Inserted before the gates below, so a dictation that one of them turns away is not tried
    // again, even if the setting changes later.
    m_learnedKeys.insert(s->clientKey);
    const QString key = s->clientKey;
    // Held by value: the refused lessons and existing entries consulted below stay as they were
    // here, whatever dictionary->learn changes further down.
    const DictationDictionary::Cache cache = m_deps.dictionary->cache();
    if (!cache.keepText) {
        say(m_log, key, QStringLiteral("learn: skipped, keep text is off"));
        return;
    }
    if (target.secure || target.role == secureRole()) {
        say(m_log, key, QStringLiteral("learn: skipped, secure field"));
        return;
    }
    // An unknown result counts as unverified. Unless the words are known to have landed, a
    // difference between typed and kept text cannot be put down to the user.
    if (!s->insertVerified.value_or(false)) {
        say(m_log, key, QStringLiteral("learn: skipped, the insert did not verify"));
        return;
    }
    const QDateTime now = m_deps.clock->now();
    const QString appId = target.app.appId;

    // Style.
    {
        LearnedCache copy = m_deps.learned->cache();
        const auto reading = StyleMemory::observe(appId, typed, kept);
        // record works on a copy of the learned cache. If it refuses, the copy is dropped and
        // nothing is set or saved; only an accepted reading is pruned, stored and written out.
        if (const auto refusal = copy.style.record(reading, true, now)) {
            say(m_log, key, QStringLiteral("learn register: nothing (") + StyleMemory::name(*refusal) + u')');
        } else {
            copy.style.prune(now);
            m_deps.learned->setCache(std::move(copy));
            m_deps.learned->save();
            say(m_log, key, QStringLiteral("learn register: kept for ") + appId);
        }
    }

    // Letters.
    const QString typedForm = comparable(typed);
    // Only words that changed can vote on letters. An empty typed form is ruled out first, for the
    // same reason as in run.
    if (!typedForm.isEmpty() && !Inserter::normalise(kept).contains(typedForm)) {
        if (const auto letters = OutputRules::lettersChanged(typed, kept, target.before)) {
            const Destination destination{appId, target.app.name, OutputRules::host(target.url)};
            if (m_deps.settings && m_deps.settings->rules())
                m_deps.settings->rules()->vote(*letters, destination);
            const bool native = *letters == DictationLanguages::Writing::native;
            say(m_log, key,
                QStringLiteral("learn letters: ") + (native ? QStringLiteral("native") : QStringLiteral("latin"))
                    + QStringLiteral(" by hand in ") + destination.ruleKey());
        }
    }

    // Spellings on this computer.
    const QList<AutoLearn::Candidate> candidates = AutoLearn::candidates(typed, kept);
    QList<AutoLearn::Verdict> verdicts;
    for (const auto &candidate : candidates) {
        AutoLearn::Verdict verdict = AutoLearn::verdict(candidate);
        if (verdict.kind != AutoLearn::Verdict::Kind::Reject) {
            // The fields of a verdict change meaning with its kind. For LearnSpelling, first is
            // the typed and second the kept spelling; for a learned word, first is the kept word,
            // so the typed side comes from the candidate; for Reject, first is the reason. The key
            // must be built the same way as in learnItems, or a lesson refused by the account
            // would be learned here again.
            const QString lesson = verdict.kind == AutoLearn::Verdict::Kind::LearnSpelling
                                       ? DictationDictionary::lessonKey(verdict.first, verdict.second)
                                       : DictationDictionary::lessonKey(candidate.typed, verdict.first);
            if (cache.refusedLessons.contains(lesson))
                verdict = AutoLearn::Verdict::reject(QStringLiteral("refused-by-account"));
        }
        if (verdict.kind == AutoLearn::Verdict::Kind::Reject)
            say(m_log, key, QStringLiteral("learn spelling: rejected (") + verdict.first + u')');
        verdicts.append(verdict);
    }
    // Entries from the account and those learned on this computer both count as existing, so merge
    // weighs the new verdicts against the two together.
    const AutoLearn::Merged merged = AutoLearn::merge(
        verdicts, AutoLearn::Existing{cache.replacements + cache.learnedPairs, cache.keyterms + cache.learnedTerms});
    for (const auto &skipped : merged.skipped)
        say(m_log, key,
            QStringLiteral("learn spelling: skipped ") + skipped.lesson + QStringLiteral(" (") + skipped.reason + u')');
    if (!merged.terms.isEmpty() || !merged.pairs.isEmpty()) {
        m_deps.dictionary->learn(merged.terms, merged.pairs);
        say(m_log, key,
            QStringLiteral("learn spelling: kept %1 word(s), %2 pair(s) on this computer")
                .arg(merged.terms.size())
                .arg(merged.pairs.size()));
    }

    // The account.
    offerToAccount(s, typed, kept, target);

    // Romanised spellings: only a word the recogniser heard in Devanagari.
    const std::optional<QString> raw = s->texts.cloudRaw ? s->texts.cloudRaw : s->texts.draftRaw;
    // The cloud transcript is preferred and the draft stands in when there is none. With neither,
    // or with one that needs no romanising, there is no heard word to attach a spelling to.
    if (!raw || !Romanizer::needsRomanizing(*raw))
        return;
    const QStringList heard = LearnedSpellings::devanagariWords(*raw);
    for (const auto &candidate : candidates) {
        const QString typedWord = AutoLearn::lowered(candidate.typed.trimmed());
        if (typedWord.isEmpty())
            continue;
        // Finds which heard word produced the typed one by romanising each heard word without
        // learned spellings and comparing in lower case. Say a heard word resolves to "nahin" and
        // the user changed "nahin" to "nahi": the match on "nahin" leads back to the Devanagari
        // word, and "nahi" is learned for it. The first match wins.
        const auto word = std::find_if(heard.cbegin(), heard.cend(), [&](const QString &w) {
            return AutoLearn::lowered(Romanizer::resolve(w, {})) == typedWord;
        });
        if (word == heard.cend())
            continue;
        if (const auto learned = Romanizer::learn(*word, candidate.kept)) {
            m_deps.learned->keep(*learned);
            say(m_log, key,
                QStringLiteral("learn spelling: ") + learned->spelling + QStringLiteral(" is how you write that one"));
        }
    }
}

// Turns aligned edits into lessons through a chain of filters: a rejected verdict, a lesson the
// account refused, one it already has, and a repeat within this list each drop the candidate. The
// edit limit is applied to the candidates beforehand, so a dropped one is not made up for by
// another.
QList<LearnItem> DictationEditWatch::learnItems(const QString &typed, const QString &kept,
                                                const std::optional<QString> &app) const
{
    const DictationDictionary::Cache &cache = m_deps.dictionary->cache();
    QList<LearnItem> items;
    for (const auto &candidate : AutoLearn::alignedCandidates(typed, kept, LearnSync::editLimit)) {
        const AutoLearn::Verdict verdict = AutoLearn::verdict(candidate);
        LearnItem item;
        if (verdict.kind == AutoLearn::Verdict::Kind::LearnSpelling) {
            item.typed = verdict.first;
            item.kept = verdict.second;
            item.hint = QStringLiteral("pair");
        } else if (verdict.kind == AutoLearn::Verdict::Kind::LearnWord) {
            item.typed = candidate.typed;
            item.kept = verdict.first;
            item.hint = QStringLiteral("word");
        } else {
            continue;
        }
        if (cache.refusedLessons.contains(DictationDictionary::lessonKey(item.typed, item.kept)))
            continue;
        const QString typedLow = AutoLearn::lowered(item.typed);
        const QString keptLow = AutoLearn::lowered(item.kept);
        // Only the account's own replacements and keyterms are searched, not the learned pairs and
        // terms, so a spelling kept on this computer a moment ago is still offered. A pair is
        // known by its typed side alone, whatever it is replaced with; a word is known by its kept
        // form.
        const bool known =
            item.hint == QLatin1String("pair")
                ? std::any_of(cache.replacements.cbegin(), cache.replacements.cend(),
                              [&](const ReplacementPair &p) { return AutoLearn::lowered(p.from) == typedLow; })
                : std::any_of(cache.keyterms.cbegin(), cache.keyterms.cend(),
                              [&](const QString &t) { return AutoLearn::lowered(t) == keptLow; });
        if (known)
            continue;
        // Repeats are compared exactly, unlike the lowered comparison above: "teh" to "the" and
        // "Teh" to "The" both stay in the list.
        const bool repeated = std::any_of(items.cbegin(), items.cend(), [&](const LearnItem &earlier) {
            return earlier.typed == item.typed && earlier.kept == item.kept;
        });
        if (repeated)
            continue;
        item.before = candidate.before;
        item.after = candidate.after;
        item.app = app;
        items.append(item);
    }
    return items;
}

// Gathers the conditions as they stand now and leaves the decision to LearnSync::refusal or to the
// sync itself. The caller supplies verified, since it belongs to one insert and not to the
// settings.
LearnSync::Gate DictationEditWatch::gate(bool verified) const
{
    const DictationDictionary::Cache &cache = m_deps.dictionary->cache();
    LearnSync::Gate gate;
    gate.keepText = cache.keepText;
    gate.signedIn = m_rules.signedIn();
    gate.cloudAllowed = m_rules.cloudAllowed();
    gate.autoLearn = cache.autoLearn;
    gate.verified = verified;
    return gate;
}

// A refused gate or an empty list ends here without learnOffered; the signal comes only from
// runOffer.
void DictationEditWatch::offerToAccount(const SessionPtr &s, const QString &typed, const QString &kept,
                                        const FocusTarget &target)
{
    const LearnSync::Gate gate = this->gate(s->insertVerified.value_or(false));
    if (const auto reason = LearnSync::refusal(gate)) {
        say(m_log, s->clientKey, learnNotAskedLine(*reason));
        return;
    }
    const std::optional<QString> app = target.app.name.isEmpty() ? std::nullopt : std::optional(target.app.name);
    QList<LearnItem> items = learnItems(typed, kept, app);
    if (items.isEmpty())
        return;
    // The coroutine gets the key and the finished items rather than the session, so a slow answer
    // does not keep the session record alive.
    spawn(runOffer(QPointer<DictationEditWatch>(this), s->clientKey, std::move(items), gate));
}

QCoro::Task<> DictationEditWatch::runOffer(QPointer<DictationEditWatch> self, QString clientKey, QList<LearnItem> items,
                                           LearnSync::Gate gate)
{
    if (!self)
        co_return;
    QPointer<LearnSync> sync(self->learnSync());
    const LearnSync::Outcome outcome = co_await sync->submit(std::move(items), gate);
    if (!self)
        co_return;
    self->apply(outcome);
    if (outcome.kind == LearnSync::Outcome::Kind::Skipped)
        say(self->m_log, clientKey, learnNotAskedLine(outcome.reason));
    // Emitted after apply, so a listener finds the dictionary already updated. It comes for a
    // skipped offer too.
    emit self->learnOffered(clientKey);
}

// An outcome that is not an answer changes nothing, so lessons stay as they were when the account
// was not asked or did not reply. Dropped lessons are collected and passed to refuse in one call.
void DictationEditWatch::apply(const LearnSync::Outcome &outcome)
{
    if (outcome.kind != LearnSync::Outcome::Kind::Answered)
        return;
    if (!outcome.resolution.promoted.isEmpty())
        m_deps.dictionary->promote(outcome.resolution.promoted);
    QList<QPair<QString, QString>> refused;
    for (const auto &lesson : outcome.resolution.dropped)
        refused.append({lesson.typed, lesson.kept});
    if (!refused.isEmpty())
        m_deps.dictionary->refuse(refused);
}

QCoro::Task<> DictationEditWatch::backfillLessons()
{
    // Taken before the first suspension, because this is a member coroutine and the object may be
    // gone when it resumes.
    QPointer<DictationEditWatch> self(this);
    const DictationDictionary::Cache &cache = m_deps.dictionary->cache();
    // Stored lessons have no insert of their own left to check, so they count as verified; the
    // other conditions of the gate still apply.
    const LearnSync::Gate gate = this->gate(true);
    QList<LearnItem> items = LearnSync::backfillItems(cache.learnedTerms, cache.learnedPairs);
    auto backfilling = learnSync()->backfill(std::move(items), gate);
    const QList<LearnSync::Outcome> outcomes = co_await std::move(backfilling);
    if (!self)
        co_return;
    for (const LearnSync::Outcome &outcome : outcomes)
        self->apply(outcome);
}

// The watch owns the returned object, so callers must not delete it or keep it longer than the
// watch. The history sync, the defaults and the clock are dereferenced here and must be set by the
// first call.
LearnSync *DictationEditWatch::learnSync()
{
    if (!m_learnSync)
        m_learnSync = std::make_unique<LearnSync>(m_deps.sync->installId(), m_deps.api, *m_deps.defaults, *m_deps.clock,
                                                  nullptr, &m_log);
    return m_learnSync.get();
}

} // namespace Velto

#include "moc_DictationEditWatch.cpp"
