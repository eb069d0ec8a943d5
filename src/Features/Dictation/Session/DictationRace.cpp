// The race between the session's stream and a second hearing of its audio:
// the watch from key-up and its triggers, the second hearing's request with
// its back-off, and the settling of the race the cloud final waits on.

#include "Features/Dictation/Session/DictationRace.h"
#include "Features/Dictation/Session/StageText.h"

#include "Backend/APIError.h"
#include "Features/Dictation/Cloud/CloudStream.h"
#include "Features/Dictation/Focus/ScreenContext.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Models/Dictation/LanguageProfile.h"
#include "Features/Dictation/Records/DictationDictionary.h"
#include "Features/Dictation/Session/SpeechEndpoints.h"
#include "Platform/Clock.h"

#include <QCoro/QCoroFuture>

namespace Velto {

namespace {

using namespace StageText;

// The trigger is written by its raw value and the time is counted from key-up, the same clock the
// race's other times use.
QString askedLine(const QString &ck, qint64 ms, SttRace::Trigger trigger)
{
    return sessionLine(ck, QStringLiteral("second hearing asked at %1 ms: %2").arg(ms).arg(SttRace::rawValue(trigger)));
}

QString secondHearingSkippedLine(const QString &ck)
{
    return sessionLine(ck, QStringLiteral("second hearing skipped: no audio, or longer than 120 s"));
}

// The caller passes -1 as serverMs when the answer carries no time, so "server=-1 ms" in the log
// means unknown.
QString wordsLine(const QString &ck, qsizetype words, qint64 serverMs)
{
    return sessionLine(ck, QStringLiteral("second hearing words=%1 server=%2 ms").arg(words).arg(serverMs));
}

QString notDeployedLine(const QString &ck)
{
    return sessionLine(ck, QStringLiteral("second hearing: route not on this server yet"));
}

// With no HTTP status the line says "offline", whatever the failure really was.
QString failedLine(const QString &ck, std::optional<int> status)
{
    return sessionLine(ck, QStringLiteral("second hearing failed ")
                               + (status ? QString::number(*status) : QStringLiteral("offline")));
}

// Sent when the session's language choice tidies down to no codes, so the request's language list
// is not left empty.
QString english()
{
    return QStringLiteral("en");
}

// Fifteen minutes, compared strictly: a failure exactly 900,000 ms old is no longer recent, one of
// 899,999 ms is.
constexpr qint64 recentFailureMs = 900'000;

qint64 sinceKeyUp(const SessionRecord &s, Platform::Clock *clock)
{
    return s.sinceKeyUpMs(clock->now());
}

// One poll's pause; an interrupted sleep is just a shorter one.
QCoro::Task<> pause(Platform::Clock *clock)
{
    try {
        co_await clock->sleep(std::chrono::milliseconds(DictationRace::racePollMs));
    } catch (const Cancelled &) {
    }
}

} // namespace

Hooks DictationRace::Deps::hooks() const
{
    return {
        VELTO_HOOK(*this, clock),
        VELTO_HOOK(*this, dictionary),
        VELTO_HOOK(*this, watcher),
    };
}

DictationRace::DictationRace(Deps deps, const SessionView &view, const SessionRules &rules,
                             const DictationFormatting &formatting, DictationLog &log, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_view(view), m_rules(rules), m_formatting(formatting), m_log(log)
{
}

DictationRace::~DictationRace() = default;

// False when no failure is on record. A failedAt later than now gives a negative distance and so
// counts as recent.
bool DictationRace::recentFailure(const std::optional<QDateTime> &failedAt, const QDateTime &now)
{
    return failedAt && failedAt->msecsTo(now) < recentFailureMs;
}

void DictationRace::start(const SessionPtr &s, QFuture<std::optional<CloudResult>> cloud)
{
    auto race = std::make_shared<RaceState>();
    // The record goes onto the session before any task starts, because result() gives an empty
    // answer for a session without one.
    s->race = race;
    if (cloud.isValid()) {
        s->tasks.push_back(Velto::start([self = QPointer<DictationRace>(this), s, race, cloud](CancelToken c) {
            return collect(self, s, race, cloud, c);
        }));
    } else {
        // No stream answer will come, so the stream counts as done with no result. The watch can
        // then trigger at once, and result() does not wait for it.
        race->assemblyDone = true;
    }
    // The same object both allows and runs the watch, so a watcher passed in replaces both
    // decisions together.
    RaceWatcher *watcher = m_deps.watcher ? m_deps.watcher : this;
    if (!watcher->allowed(*s))
        return;
    // Set here as well as in watch(), so that result() sees the race as open however late the
    // watch task first runs.
    race->watching = true;
    const bool recent = recentFailure(m_lastAssemblyFailureAt, m_deps.clock->now());
    s->tasks.push_back(
        Velto::start([watcher, s, race, recent](CancelToken) { return watcher->watch(s, race, recent); }));
}

// Static, with the stage held by a QPointer: the stream may answer after the stage is gone, and
// the record is still filled in, only without assemblyAt.
QCoro::Task<> DictationRace::collect(QPointer<DictationRace> self, SessionPtr s, std::shared_ptr<RaceState> race,
                                     QFuture<std::optional<CloudResult>> cloud, CancelToken cancel)
{
    const std::optional<CloudResult> result = co_await valueOf(cloud);
    // A cancelled task leaves the record as it was, with assemblyDone still false.
    cancel.throwIfCancelled();
    race->assembly = result;
    // Without a stream to ask, the result is not known to be complete but is taken as formatted.
    // The first makes usableAssembly() fall back on comparing word counts.
    race->assemblyComplete = s->cloud ? s->cloud->lastTurnComplete() : false;
    race->assemblyFormatted = s->cloud ? s->cloud->lastTurnFormatted() : true;
    if (self)
        race->assemblyAt = s->sinceKeyUpMs(self->m_deps.clock->now());
    // Set last, with no suspension since the first field was written, so a poll never sees a
    // finished stream with half its facts.
    race->assemblyDone = true;
}

QString DictationRace::winnerName(Winner winner)
{
    return winner == Winner::deepgram ? QStringLiteral("deepgram") : QStringLiteral("assembly");
}

bool DictationRace::isFinal(const std::optional<CloudResult> &result)
{
    const auto *final = result ? result->as<CloudResult::Final>() : nullptr;
    return final && !blank(final->text);
}

// Decides in order: no final or a blank one is refused, a complete one is accepted even if shorter
// than the draft, and one not known complete is refused once a second hearing was asked. Only what
// is left is measured against the draft.
bool DictationRace::usableAssembly(const RaceState &race, qint64 draftWords)
{
    if (!race.assemblyDone || !isFinal(race.assembly))
        return false;
    if (race.assemblyComplete)
        return true;
    // A final that came after the second hearing was asked, and is not
    // known complete, may be cut short: the second hearing is waited for.
    if (race.trigger)
        return false;
    // With a draft of 8 words a final of 7 is refused and one of 8 accepted. With an empty draft,
    // one counted word is enough.
    const qsizetype words = LanguageProfile::defaultProfile().countWords(race.assembly->as<CloudResult::Final>()->text);
    return draftWords < 1 ? words > 0 : words >= draftWords;
}

// A winner passed in is named as it is. Without one, a stream final that is not blank still names
// the stream, so the facts can show a winner although result() settled on nobody.
SttInfo DictationRace::raceInfo(const RaceState &race, std::optional<Winner> winner)
{
    SttInfo info;
    const bool streamWords = isFinal(race.assembly);
    if (winner)
        info.winner = winnerName(*winner);
    else if (streamWords)
        info.winner = winnerName(Winner::assembly);
    if (race.trigger)
        info.trigger = SttRace::rawValue(*race.trigger);
    // Each time is reported only beside words: a blank or missing final leaves assemblyMs unset
    // even when the stream did answer.
    if (streamWords)
        info.assemblyMs = race.assemblyAt;
    if (race.deepgram)
        info.deepgramMs = race.deepgramAt;
    return info;
}

bool DictationRace::allowed(const SessionRecord &s) const
{
    if (!m_rules.cloudPass() || !s.audio)
        return false;
    // The back-off is not cleared when it runs out; a time that has passed simply stops blocking.
    if (m_transcribeOffUntil && *m_transcribeOffUntil > m_deps.clock->now())
        return false;
    return !(s.cloudOff && s.cloudOff->is<CloudFailure::OnDeviceOnly>());
}

// Polls until one reason to ask again is found, or until the race no longer needs one. Leaving the
// loop without a trigger means no second hearing is asked.
QCoro::Task<> DictationRace::watch(SessionPtr s, std::shared_ptr<RaceState> race, bool recent)
{
    QPointer<DictationRace> self(this);
    Platform::Clock *clock = self->m_deps.clock;
    race->watching = true;
    // The lag is judged once, as it stood at key-up.
    bool lagOk = true;
    if (s->cloud) {
        const Cloud::CloudStream::RaceView view = s->cloud->raceView();
        // A lag that was not measured counts as fine. 1500 ms still passes, 1501 ms does not.
        lagOk = !view.lagMs || *view.lagMs <= lagLimitMs;
    }
    std::optional<SttRace::Trigger> trigger;
    for (;;) {
        // Runs again after each pause, when the stage may have been destroyed, so self is tested
        // before any member is used.
        if (!self || !self->live(s) || s->concluded)
            break;
        // From 5000 ms after key-up a second hearing is no longer worth asking, and the watch ends
        // without a trigger.
        if (sinceKeyUp(*s, clock) >= raceGiveUpMs)
            break;
        // Only a final with words ends the watch here. A stream that finished with a blank or
        // missing result goes on to the tests below and triggers.
        if (race->assemblyDone && isFinal(race->assembly))
            break;
        std::optional<Cloud::CloudStream::RaceView> view;
        if (s->cloud)
            view = s->cloud->raceView();
        if (!self->live(s))
            break;
        const qint64 ms = sinceKeyUp(*s, clock);
        // The first matching case names the trigger, so the order matters. A recent failure is
        // named ahead of this session's own, and it triggers on the first poll without giving the
        // stream time to prove itself.
        if (view && view->failed) {
            trigger = recent ? SttRace::Trigger::RecentFailure
                             : (s->cloud ? SttRace::Trigger::SocketFailed : SttRace::Trigger::NoSocket);
        } else if (recent) {
            trigger = SttRace::Trigger::RecentFailure;
        } else if (race->assemblyDone) {
            trigger = s->cloud ? SttRace::Trigger::SocketFailed : SttRace::Trigger::NoSocket;
        } else if (!s->cloud && s->cloudOff) {
            trigger = SttRace::Trigger::NoSocket;
        } else if (!view || !view->opened) {
            // A stream that has not opened at 780 ms is polled again; from 800 ms on it triggers.
            // Until it opens, the lag and slow-final tests are not reached.
            if (ms >= noBeginMs)
                trigger = SttRace::Trigger::NoBegin;
        } else if (!lagOk) {
            trigger = SttRace::Trigger::Lag;
        } else if (view->sinceForceMs && *view->sinceForceMs >= slowFinalMs) {
            trigger = SttRace::Trigger::SlowFinal;
        }
        if (trigger)
            break;
        co_await pause(clock);
    }
    // There is no suspension between this and the request below, which sets the trigger at once.
    // So result() cannot catch a moment when the watch is over and the second hearing not yet
    // marked as asked.
    race->watching = false;
    if (trigger && self)
        self->fireSecondHearing(s, race, *trigger);
}

void DictationRace::fireSecondHearing(const SessionPtr &s, const std::shared_ptr<RaceState> &race,
                                      SttRace::Trigger trigger)
{
    // The trigger doubles as the mark that a second hearing was asked: a later call changes
    // nothing and the first reason stands.
    if (race->trigger)
        return;
    race->trigger = trigger;
    // result() counts its deadline for the second hearing from this time.
    race->firedAt = sinceKeyUp(*s, m_deps.clock);
    m_log.append(askedLine(s->clientKey, *race->firedAt, trigger));
    s->tasks.push_back(Velto::start([self = QPointer<DictationRace>(this), s, race](CancelToken cancel) {
        // The inner coroutine takes everything as parameters, which are copied into its frame.
        // Captures would live in the lambda object, which may be gone when the coroutine resumes.
        return [](QPointer<DictationRace> self, SessionPtr s, std::shared_ptr<RaceState> race,
                  CancelToken cancel) -> QCoro::Task<> {
            std::optional<QString> text;
            if (self) {
                auto hearing = self->transcribe(s, cancel);
                text = co_await std::move(hearing);
            }
            race->deepgram = text;
            if (self)
                race->deepgramAt = sinceKeyUp(*s, self->m_deps.clock);
            // Set after an empty answer too, so result() stops waiting for words that will not
            // come.
            race->deepgramDone = true;
        }(self, s, race, cancel);
    }));
}

// Resumes on the main thread after each wait, when the stage may be gone, so self is tested before
// its members are used again. Each way to have no words, from missing audio to a failed request,
// ends in an empty optional.
QCoro::Task<std::optional<QString>> DictationRace::transcribe(SessionPtr s, CancelToken cancel)
{
    QPointer<DictationRace> self(this);
    DictationLog &dictationLog = m_log; // outlives the stage: the answer is logged even if it is gone
    const std::shared_ptr<SessionAudio> audio = s->audio;
    if (!audio)
        co_return std::nullopt;
    co_await audio->waitFinished(audioWaitMs);
    // Building the request below needs the dictionary, the formatting and the API client, all
    // reached through the stage.
    if (!self)
        co_return std::nullopt;
    if (audio->overflowed() || audio->data().isEmpty()) {
        dictationLog.append(secondHearingSkippedLine(s->clientKey));
        co_return std::nullopt;
    }
    TranscribeBody body;
    // Base64 is plain ASCII, so the Latin-1 conversion loses nothing.
    body.audio = QString::fromLatin1(audio->data().toBase64());
    const QStringList codes = DictationLanguages::tidied(m_formatting.languageChoice(*s)).codes;
    body.languages = codes.isEmpty() ? QStringList{english()} : codes;
    QStringList dictionary;
    if (m_deps.dictionary)
        dictionary = m_deps.dictionary->cache().keyterms + m_deps.dictionary->cache().learnedTerms;
    body.keyterms = ScreenContext::keyterms(dictionary, s->screenTerms, keytermsSent, keytermsSent);
    const QString clientKey = s->clientKey;
    try {
        auto sending = m_deps.api.send(SpeechEndpoints::dictationTranscribe(body), cancel);
        const TranscribeResponse answer = co_await std::move(sending);
        const QString text = answer.text.trimmed();
        dictationLog.append(
            wordsLine(clientKey, LanguageProfile::defaultProfile().countWords(text), answer.ms.value_or(-1)));
        // A blank answer is logged as words=0 and then treated as none, so it cannot win the race
        // with empty text.
        if (text.isEmpty())
            co_return std::nullopt;
        co_return text;
    } catch (const APIError &error) {
        // Only a missing route or a server error from 500 up rests the second hearing: a 503 does,
        // a 429 does not. allowed() then refuses new races for 600 s.
        const bool backOff = error.kind() == APIError::Kind::NotDeployed
                             || (error.kind() == APIError::Kind::Server && error.status() >= 500);
        if (backOff && self)
            self->m_transcribeOffUntil = self->m_deps.clock->now().addSecs(transcribeOffS);
        if (error.kind() == APIError::Kind::NotDeployed)
            dictationLog.append(notDeployedLine(clientKey));
        else
            dictationLog.append(failedLine(clientKey, httpStatus(error)));
    } catch (const std::exception &error) {
        // A cancelled request, or any other failure: no back-off.
        dictationLog.append(failedLine(clientKey, httpStatus(error)));
    }
    co_return std::nullopt;
}

QCoro::Task<DictationRace::Raced> DictationRace::result(SessionPtr s, std::optional<int> waitMs, qint64 draftWords)
{
    QPointer<DictationRace> self(this);
    const std::shared_ptr<RaceState> race = s->race;
    // Without a race record the answer is empty and the session's race facts are left untouched.
    if (!race)
        co_return Raced{};
    Platform::Clock *clock = m_deps.clock;
    while (self && self->live(s)) {
        const qint64 ms = sinceKeyUp(*s, clock);
        if (usableAssembly(*race, draftWords)) {
            // The second hearing wins only when clearly earlier.
            const bool earlier = race->deepgram && race->deepgramAt && race->assemblyAt
                                 && *race->deepgramAt + deepgramMarginMs < *race->assemblyAt;
            // With a margin of 150 ms, a second hearing at 900 ms beats a stream final at 1100 ms,
            // since 1050 < 1100. Against a final at 1050 ms it does not, and the stream wins the
            // tie.
            if (earlier) {
                s->stt = raceInfo(*race, Winner::deepgram);
                co_return Raced{Winner::deepgram, std::nullopt, *race->deepgram};
            }
            s->stt = raceInfo(*race, Winner::assembly);
            co_return Raced{Winner::assembly, race->assembly, QString()};
        }
        // The margin leaves a still-working stream its chance to answer;
        // once the stream is done, nothing can beat the second hearing (and
        // with the race closed, waiting out the margin would lose its words).
        if (race->deepgram && race->deepgramAt && (ms - *race->deepgramAt >= deepgramMarginMs || race->assemblyDone)) {
            s->stt = raceInfo(*race, Winner::deepgram);
            co_return Raced{Winner::deepgram, std::nullopt, *race->deepgram};
        }
        // Open while something can still change the outcome: the stream has not answered, the
        // watch may yet trigger, or an asked second hearing is outstanding.
        const bool open = !race->assemblyDone || race->watching || (race->trigger && !race->deepgramDone);
        if (!open)
            break;
        bool keepWaiting;
        if (!race->firedAt) {
            // Before any second hearing, an empty waitMs sets no limit here; the wait then ends
            // when the race closes or the session is no longer live.
            keepWaiting = !waitMs || ms < *waitMs;
        } else {
            // Asked at 800 ms with waitMs 2000, the deadline is max(3300, 2000) = 3300 ms; with
            // waitMs 4000 it is 4000. Without waitMs, a stream that has not answered is waited for
            // even past the deadline.
            const qint64 deadline = std::max<qint64>(*race->firedAt + secondHearingWaitMs, waitMs.value_or(0));
            keepWaiting = ms < deadline || (!waitMs && !race->assemblyDone);
        }
        if (!keepWaiting)
            break;
        co_await pause(clock);
    }
    // Also reached when the session is no longer current or the stage is gone, so nothing from
    // here on may use a member of the stage.
    s->stt = raceInfo(*race, std::nullopt);
    // The stream's result is handed back even when usableAssembly() refused it. The empty winner
    // tells the caller that it did not win.
    co_return Raced{std::nullopt, race->assemblyDone ? race->assembly : std::nullopt, QString()};
}

} // namespace Velto

#include "moc_DictationRace.cpp"
