// The session's stream: opening it once the token is known, the cloud's
// live words, the socket wait at key-up, the kept audio, and the polish
// started while the user still speaks.

#include "Features/Dictation/Session/DictationCloudStream.h"
#include "Features/Dictation/Session/StageText.h"

#include "Features/Dictation/Cloud/CloudStream.h"
#include "Features/Dictation/Cloud/StreamOpener.h"
#include "Features/Dictation/Format/DictationCommands.h"
#include "Features/Dictation/Format/DictationFormatter.h"
#include "Features/Dictation/Format/SpeculativePolish.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Records/DictationDictionary.h"
#include "Features/Dictation/Session/LandingRules.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Clock.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QPromise>

#include <utility>

namespace Velto {

namespace {

using namespace StageText;

// Waits for a session's token, opens the cloud stream and follows its live words, committed turns
// and drained text in loops that end once the session is no longer the current one. Each usable
// turn starts a polish chained on the futures of the turns before it; the first usable drained
// text starts the polish of the whole, which joins those pieces or sends everything at once. The
// session record is the shared state: at key-up end() polls the cloud, cloudStarted and cloudOff
// fields that run() fills in, so start() has to come first for a cloud result.
constexpr int keytermsMax = 100;
constexpr int keytermLongest = 50;
constexpr int keytermsBudget = 6000;
// Bounds only the wait for a started stream, at most about 80 checks at the 10 ms poll. The time
// the stream then takes to end its turn is not counted against it.
constexpr qint64 socketWaitMs = 800;
constexpr auto socketPoll = std::chrono::milliseconds(10);
constexpr int speculativeBeforeLimit = 300;

QString lateTokenLine(const QString &ck, qint64 ms)
{
    return sessionLine(ck, QStringLiteral("token %1 ms after key-up, opening the socket anyway").arg(ms));
}

QString noSocketLine(const QString &ck)
{
    return sessionLine(ck, QStringLiteral("no socket within %1 ms of key-up: on-device this time").arg(socketWaitMs));
}

QString speculationLine(const QString &ck, qsizetype turns, bool stitched)
{
    return sessionLine(ck, QStringLiteral("speculative clean-up started turns=%1 stitched=%2")
                               .arg(turns)
                               .arg(stitched ? QStringLiteral("true") : QStringLiteral("false")));
}

using PolishFuture = QFuture<std::optional<PolishResult>>;
using PolishTask = QCoro::Task<std::optional<PolishResult>>;

// Runs `body` as one of the session's tasks and settles a future with its
// answer: none when it threw, and none at once when the session's tasks
// or the speculation's `stop` are cancelled, so later pieces waiting on it
// never hang. Either cancellation reaches the body's token, which aborts
// the piece's request in flight rather than leaving it to run out.
template <typename Body>
PolishFuture settle(SessionRecord &s, CancelToken stop, Body body)
{
    // QPromise can only be moved, so it sits behind a shared pointer: the cancel hooks and the
    // task each hold a copy of `answer` that settles the same future.
    auto promise = std::make_shared<QPromise<std::optional<PolishResult>>>();
    promise->start();
    auto future = promise->future();
    // The first call wins, and the flag is shared by all copies. If a cancel has already answered
    // none, the result the body brings later is dropped.
    auto answer = [promise, done = std::make_shared<bool>(false)](const std::optional<PolishResult> &result) {
        if (std::exchange(*done, true))
            return;
        promise->addResult(result);
        promise->finish();
    };
    s.tasks.push_back(Velto::start([body = std::move(body), answer, stop](CancelToken cancel) mutable -> QCoro::Task<> {
        // The inner lambda captures nothing and takes everything as parameters, which are kept in
        // the coroutine's own frame. Captures would live in the closure and could be gone when the
        // coroutine resumes.
        return [](Body body, decltype(answer) answer, CancelToken cancel, CancelToken stop) -> QCoro::Task<> {
            auto either = std::make_shared<CancelSource>();
            // Answers before it cancels, so the waiters are released without waiting for the body
            // to unwind, and nothing the body returns on its way out can become the answer.
            auto end = [answer, either] {
                answer(std::nullopt);
                either->cancel();
            };
            const int hook = cancel.onCancel(end);
            const int stopHook = stop.onCancel(end);
            std::optional<PolishResult> result;
            try {
                result = co_await body(either->token());
            } catch (...) {
                // Cancelled or failed: the waiters take none.
            }
            // The stop token is shared by all pieces of a speculation and outlives this one, so a
            // finished piece takes its hooks off instead of leaving them behind.
            cancel.removeHook(hook);
            stop.removeHook(stopHook);
            // After an exception `result` is still empty, so this settles the future with none. It
            // does nothing when a cancel hook answered first.
            answer(result);
        }(std::move(body), answer, cancel, stop);
    }));
    return future;
}

// A polish the stitching may build on: present, and neither late nor failed.
bool stitchable(const std::optional<PolishResult> &r)
{
    return r && (r->outcome == PolishOutcome::ok || r->outcome == PolishOutcome::unchanged);
}

QString trimmed(const QString &text)
{
    return text.trimmed();
}

// One turn's polish: waits for the earlier turns in order and gives up
// when one of them gave nothing, so turns reach the polish one by one,
// each after the polished text of those before it.
PolishTask polishTurn(std::shared_ptr<EarlyPolish> early, std::shared_ptr<SessionRecord> s, QList<PolishFuture> earlier,
                      std::optional<QString> screen, QString text, CancelToken cancel)
{
    // The third turn, for example, waits for the first and the second. If the second gives none,
    // the third gives none too, and so does a fourth that waits on them.
    QStringList polished;
    for (auto &f : earlier) {
        const std::optional<PolishResult> p = co_await valueOf(f);
        // Only presence counts here: a late or failed polish still carries text that serves as
        // context for this turn. Whether it may be part of the final text is decided by
        // stitchable() in polishWhole().
        if (!p)
            co_return std::nullopt;
        polished.append(p->text);
    }
    // A cancel that came during the waits ends the piece here, before it asks for a polish nobody
    // wants.
    cancel.throwIfCancelled();
    co_return co_await early->polish(s, text, SpeculativePolish::before(screen, polished, speculativeBeforeLimit),
                                     cancel);
}

// The whole text: with a tail, the turns' polishes and the tail's, joined;
// when a turn gave nothing usable, or without a tail, the formatted text
// polished whole.
PolishTask polishWhole(std::shared_ptr<EarlyPolish> early, std::shared_ptr<SessionRecord> s,
                       std::optional<QString> tail, QList<PolishFuture> turns, std::optional<QString> screen,
                       QString formatted, CancelToken cancel)
{
    // Three cases: no tail means the turns do not serve and the text is polished whole, an empty
    // tail means the turns cover everything, and any other tail is polished as the last piece.
    if (tail) {
        QList<PolishResult> results;
        QStringList polished;
        for (auto &f : turns) {
            const std::optional<PolishResult> p = co_await valueOf(f);
            // Leaving early keeps `results` shorter than `turns`, which the size check below turns
            // into a polish of the whole. With three turns and a failed second, 1 is not 3, so no
            // half-joined text gets out.
            if (!stitchable(p))
                break;
            results.append(*p);
            polished.append(p->text);
        }
        cancel.throwIfCancelled();
        if (results.size() == turns.size()) {
            if (tail->isEmpty())
                co_return SpeculativePolish::stitch(results);
            const std::optional<PolishResult> last =
                co_await early->polish(s, *tail, SpeculativePolish::before(screen, polished, speculativeBeforeLimit),
                                       cancel);
            // A tail without an answer ends the whole piece with none; it does not go on to a
            // second request for the full text.
            if (!last)
                co_return std::nullopt;
            results.append(*last);
            co_return SpeculativePolish::stitch(results);
        }
    }
    co_return co_await early->polish(s, formatted, screen, cancel);
}

} // namespace

Hooks DictationCloudStream::Deps::hooks() const
{
    return {
        VELTO_HOOK(*this, clock),
        VELTO_HOOK(*this, streams),
        VELTO_HOOK(*this, dictionary),
        VELTO_HOOK(*this, settings),
    };
}

DictationCloudStream::DictationCloudStream(Deps deps, const SessionView &view, const SessionRules &rules,
                                           const DictationFormatting &formatting, DictationLog &log, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_view(view), m_rules(rules), m_formatting(formatting), m_log(log)
{
}

DictationCloudStream::~DictationCloudStream() = default;

// The second hearing's audio is kept while the session listens.
void DictationCloudStream::keepAudio(SessionPtr s, Stream<QByteArray> frames)
{
    // The record gets the audio object before collecting begins, and the task holds its own
    // reference to it, so collecting does not depend on the session's field.
    auto audio = std::make_shared<SessionAudio>(*m_deps.clock);
    s->audio = audio;
    s->tasks.push_back(Velto::start(
        [audio, frames = std::move(frames)](CancelToken c) mutable { return audio->collect(std::move(frames), c); }));
}

void DictationCloudStream::cancel(SessionRecord &s)
{
    // Without an opened stream there is nothing to cancel here. The session's tasks have a cancel
    // of their own.
    if (s.cloud)
        s.cloud->cancel();
}

// ---- Opening the stream ----

void DictationCloudStream::start(SessionPtr s, Stream<QByteArray> frames)
{
    // A default-made QFuture is not valid, so a session whose token was never asked for gets no
    // stream.
    if (!s || !s->tokenTask.isValid())
        return;
    // The task belongs to the session and may outlive this object. That is why run() is static and
    // gets a QPointer, which it has to test again after each wait before using it.
    s->tasks.push_back(
        Velto::start([self = QPointer<DictationCloudStream>(this), s, token = s->tokenTask, frames = std::move(frames)](
                         CancelToken cancel) mutable { return run(self, s, token, std::move(frames), cancel); }));
}

QCoro::Task<> DictationCloudStream::run(QPointer<DictationCloudStream> self, SessionPtr s,
                                        QFuture<std::optional<SttTokenCache::Held>> token, Stream<QByteArray> frames,
                                        CancelToken cancel)
{
    if (!self)
        co_return;
    const std::optional<SttTokenCache::Held> held = co_await valueOf(token);
    if (!held) {
        // Stored on the session held here, live, ended or cancelled: the
        // socket wait and the finishing stages read it from that session.
        s->cloudOff = CloudFailure{CloudFailure::NoToken{}};
        co_return;
    }
    cancel.throwIfCancelled();
    // The wait for the token can be long, so the session is judged afresh: one that was replaced,
    // concluded or finished opens no socket. A key that is merely up is no reason to stop.
    if (!self || !self->live(s) || s->concluded || self->m_view.sessionDone())
        co_return;
    // Setting cloudOff lets end() leave its loop at the next poll instead of waiting out the full
    // time.
    if (held->onDeviceOnly) {
        s->cloudOff = CloudFailure{CloudFailure::OnDeviceOnly{}};
        co_return;
    }
    if (!self->m_view.sessionListening())
        self->m_log.append(lateTokenLine(s->clientKey, s->sinceKeyUpMs(self->m_deps.clock->now())));
    if (!self->m_deps.streams)
        co_return;
    std::shared_ptr<Cloud::CloudStream> stream = self->m_deps.streams->open();
    if (!stream)
        co_return;
    // Nothing suspends between here and cloudStarted, so end(), which runs on the same thread,
    // sees either no stream or one that has been started.
    s->cloud = stream;
    s->cloudUp = true;
    const QStringList keyterms =
        self->m_deps.dictionary
            ? self->m_deps.dictionary->keytermsQuery(s->screenTerms, keytermsMax, keytermLongest, keytermsBudget)
            : QStringList();
    const QString language = self->m_deps.settings ? self->m_deps.settings->language() : QString();
    stream->start(held->token, language, QStringList(), keyterms, std::move(frames));
    s->cloudStarted = true;

    // Turns and drained text get tasks of their own because this coroutine stays in the live-word
    // loop below, and they must go on after that loop ends at key-up.
    s->tasks.push_back(Velto::start([self, s, turns = stream->takeCommittedTurns()](CancelToken c) mutable {
        return readTurns(self, s, std::move(turns), c);
    }));
    s->tasks.push_back(Velto::start([self, s, drained = stream->takeDrained()](CancelToken c) mutable {
        return readDrained(self, s, std::move(drained), c);
    }));

    // The cloud's live words show only when they say more than those shown:
    // its texts can shrink as a turn is reformatted.
    Stream<QString> live = stream->takeLiveText();
    for (;;) {
        const std::optional<QString> text = co_await live.next(cancel);
        // Key-up ends this loop for good, while readTurns() and readDrained() do not ask whether
        // the session still listens.
        if (!text || !self || !self->live(s) || !self->m_view.sessionListening())
            co_return;
        // Compares lengths, not content: while "send the file" (13 characters) shows, a text of 13
        // or fewer is skipped and one of 14 replaces it.
        if (text->isEmpty() || text->size() <= s->liveText.size())
            continue;
        s->liveText = *text;
        emit self->liveWordsChanged(s);
    }
}

QCoro::Task<> DictationCloudStream::readTurns(QPointer<DictationCloudStream> self, SessionPtr s,
                                              Stream<Cloud::TurnLedger::Turn> turns, CancelToken cancel)
{
    for (;;) {
        const std::optional<Cloud::TurnLedger::Turn> turn = co_await turns.next(cancel);
        if (!turn || !self || !self->live(s))
            co_return;
        self->speculateTurn(s, *turn);
    }
}

QCoro::Task<> DictationCloudStream::readDrained(QPointer<DictationCloudStream> self, SessionPtr s,
                                                Stream<QString> drained, CancelToken cancel)
{
    for (;;) {
        const std::optional<QString> text = co_await drained.next(cancel);
        if (!text || !self || !self->live(s))
            co_return;
        // Called for each drained text, but once one of them has started the whole polish,
        // speculate() turns the later ones away.
        self->speculate(s, *text);
    }
}

// ---- The socket wait at key-up ----

QCoro::Task<std::optional<CloudResult>> DictationCloudStream::end(SessionPtr s)
{
    QPointer<DictationCloudStream> self(this);
    Platform::Clock *clock = m_deps.clock;
    const qint64 deadline = clock->uptimeMs() + socketWaitMs;
    while (clock->uptimeMs() < deadline) {
        // Checked before the first sleep, so a stream that is already up costs no delay. One that
        // starts 500 ms after key-up is picked up at the next poll.
        if (s->cloudStarted && s->cloud) {
            co_return co_await self->endTurn(s->cloud, s);
        }
        if (!s->cloud && s->cloudOff)
            break; // the cloud was turned off: no reason to wait
        co_await clock->sleep(socketPoll);
        if (!self)
            co_return std::nullopt;
    }
    m_log.append(noSocketLine(s->clientKey));
    co_return std::nullopt;
}

QCoro::Task<std::optional<CloudResult>> DictationCloudStream::endTurn(std::shared_ptr<Cloud::CloudStream> stream,
                                                                      SessionPtr s)
{
    Platform::Clock *clock = m_deps.clock;
    const qint64 began = clock->uptimeMs();
    std::optional<CloudResult> result;
    // A cancel passes through to the caller. Another std::exception leaves the result empty, which
    // the caller sees just like a missing socket, and the time is still recorded. After the wait
    // only locals and the session are touched, not this object.
    try {
        result = co_await stream->endTurn();
    } catch (const Cancelled &) {
        throw;
    } catch (const std::exception &) {
    }
    s->timings.endTurn = clock->uptimeMs() - began;
    co_return result;
}

// ---- The race record ----

// ---- Polish while speaking ----

namespace {

// The final-pass context for a piece formatted as if it stood alone.
FormatContext alone(FormatContext context)
{
    context.charBefore.reset();
    context.charAfter.reset();
    context.fieldEmpty = true;
    return context;
}

} // namespace

bool DictationCloudStream::speculationWanted(const SessionRecord &s, const QString &text) const
{
    // Both callers also require an early polish object, so the answer given without one never
    // starts a request.
    return m_deps.early ? m_deps.early->wanted(s, text) : !trimmed(text).isEmpty();
}

void DictationCloudStream::speculateTurn(const SessionPtr &s, const Cloud::TurnLedger::Turn &turn)
{
    const std::shared_ptr<EarlyPolish> early = m_deps.early;
    if (!s || !live(s) || !m_view.sessionListening() || s->concluded || !m_rules.cloudPass() || !s->target)
        return;
    if (!s->speculation)
        s->speculation = std::make_shared<Speculation>();
    Speculation &spec = *s->speculation;
    // Once a turn was unfit, or the whole polish has begun, further turns are ignored: speculate()
    // uses the turns only as an unbroken run from the first.
    if (spec.turnsBroken || spec.task.isValid())
        return;
    const FormatResult formatted =
        DictationFormatter::format(turn.text, alone(m_formatting.formatContext(*s, FormatPass::final, *s->target)));
    const QString text = trimmed(formatted.text);
    // A turn with a directive, a correction cue or bullets cannot stand as a separate piece. It
    // breaks the run for the rest of the session, and speculate() then polishes the whole text.
    if (!formatted.directives.isEmpty() || SpeculativePolish::hasCorrectionCue(text)
        || SpeculativePolish::isBulleted(text) || !speculationWanted(*s, text) || !early) {
        spec.turnsBroken = true;
        return;
    }
    QList<PolishFuture> earlier;
    // Copies of a QFuture share one state, so this takes the pending answers without waiting for
    // them here.
    for (const auto &t : spec.turns)
        earlier.append(t.task);
    auto task =
        settle(*s, spec.stop.token(), [early, s, earlier, screen = s->target->before, text](CancelToken cancel) {
            return polishTurn(early, s, earlier, screen, text, cancel);
        });
    // The raw words are kept, not the formatted ones, because speculate() compares them with the
    // raw drained text to find the tail.
    spec.turns.append(Speculation::Turn{turn.text, task});
}

void DictationCloudStream::speculate(const SessionPtr &s, const QString &partial)
{
    const std::shared_ptr<EarlyPolish> early = m_deps.early;
    // Unlike speculateTurn(), this does not require the session to be listening, so text drained
    // after key-up can still start the polish.
    if (!s || !live(s) || s->concluded || !m_rules.cloudPass() || !s->target)
        return;
    if (!s->speculation)
        s->speculation = std::make_shared<Speculation>();
    Speculation &spec = *s->speculation;
    if (spec.task.isValid() || trimmed(partial).isEmpty() || !early)
        return;
    const FormatContext finalContext = m_formatting.formatContext(*s, FormatPass::final, *s->target);
    const FormatResult formatted = DictationFormatter::format(partial, finalContext);
    // Returning here leaves the task unset, so a later drained text may try again. This differs
    // from an unfit turn, which rules out the turns for good.
    if (LandingRules::isSendAlone(formatted) || !formatted.directives.isEmpty()
        || SpeculativePolish::hasCorrectionCue(formatted.text) || SpeculativePolish::isBulleted(formatted.text)
        || !speculationWanted(*s, formatted.text))
        return;
    spec.formatted = formatted.text;
    QList<PolishFuture> turns;
    QStringList raws;
    if (!spec.turnsBroken) {
        for (const auto &t : spec.turns) {
            turns.append(t.task);
            raws.append(t.raw);
        }
    }
    std::optional<QString> tail;
    if (!turns.isEmpty())
        tail = SpeculativePolish::tail(partial, raws);
    // The rest after the turns is formatted as a piece of its own.
    std::optional<QString> rest;
    if (tail)
        rest = trimmed(DictationFormatter::format(*tail, alone(finalContext)).text);
    // The capture named `turns` is emptied when there is no tail to join; the outer list keeps its
    // size for the log line below.
    spec.task = settle(*s, spec.stop.token(),
                       [early, s, rest, turns = rest ? turns : QList<PolishFuture>(), screen = s->target->before,
                        text = formatted.text](CancelToken cancel) {
                           return polishWhole(early, s, rest, turns, screen, text, cancel);
                       });
    // A line with turns=2 stitched=false means two turns were at hand but the text goes out in one
    // piece. stitched=true says only that a tail was found: polishWhole() can still fall back when
    // a turn fails.
    m_log.append(speculationLine(s->clientKey, turns.size(), tail.has_value()));
}

} // namespace Velto

#include "moc_DictationCloudStream.cpp"
