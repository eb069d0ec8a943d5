// The session's cloud pass: opening the stream once the token is known,
// the cloud's live words, the socket wait at key-up, the race record, the
// formatter's context with the send rule, and the polish started while the
// user still speaks.

#include "Features/Dictation/Session/DictationController.h"

#include "Features/Dictation/Cloud/CloudStream.h"
#include "Features/Dictation/Format/DictationCommands.h"
#include "Features/Dictation/Format/DictationFormatter.h"
#include "Features/Dictation/Format/SpeculativePolish.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Records/DictationDictionary.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Clock.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QPromise>

#include <utility>

namespace Velto {

namespace {

constexpr int keytermsMax = 100;
constexpr int keytermLongest = 50;
constexpr int keytermsBudget = 6000;
constexpr qint64 socketWaitMs = 800;
constexpr auto socketPoll = std::chrono::milliseconds(10);
constexpr qint64 recentFailureMs = 900'000;
constexpr double recentLandingS = 120.0;
constexpr int speculativeBeforeLimit = 300;

QString line(const QString &clientKey, const QString &rest)
{
    return QStringLiteral("session ") + clientKey + u' ' + rest;
}
QString lateTokenLine(const QString &ck, qint64 ms)
{
    return line(ck, QStringLiteral("token %1 ms after key-up, opening the socket anyway").arg(ms));
}
QString noSocketLine(const QString &ck)
{
    return line(ck, QStringLiteral("no socket within %1 ms of key-up: on-device this time").arg(socketWaitMs));
}
QString speculationLine(const QString &ck, qsizetype turns, bool stitched)
{
    return line(ck, QStringLiteral("speculative clean-up started turns=%1 stitched=%2")
                        .arg(turns)
                        .arg(stitched ? QStringLiteral("true") : QStringLiteral("false")));
}

// The answer of a future, or none when it ended without one (its promise
// was dropped or cancelled): reading a missing result is undefined.
template <typename T>
QCoro::Task<std::optional<T>> valueOf(QFuture<std::optional<T>> future)
{
    co_await qCoro(QFuture<void>(future)).waitForFinished();
    if (future.isValid() && future.resultCount() > 0)
        co_return future.result();
    co_return std::nullopt;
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
    auto promise = std::make_shared<QPromise<std::optional<PolishResult>>>();
    promise->start();
    auto future = promise->future();
    auto answer = [promise, done = std::make_shared<bool>(false)](const std::optional<PolishResult> &result) {
        if (std::exchange(*done, true))
            return;
        promise->addResult(result);
        promise->finish();
    };
    s.tasks.push_back(Velto::start([body = std::move(body), answer, stop](CancelToken cancel) mutable -> QCoro::Task<> {
        return [](Body body, decltype(answer) answer, CancelToken cancel, CancelToken stop) -> QCoro::Task<> {
            auto either = std::make_shared<CancelSource>();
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
            cancel.removeHook(hook);
            stop.removeHook(stopHook);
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

QString trimmed(const QString &text) { return text.trimmed(); }

// One turn's polish: waits for the earlier turns in order and gives up
// when one of them gave nothing, so turns reach the polish one by one,
// each after the polished text of those before it.
PolishTask polishTurn(SpeculationDeps deps, std::shared_ptr<SessionRecord> s, QList<PolishFuture> earlier,
                      std::optional<QString> screen, QString text, CancelToken cancel)
{
    QStringList polished;
    for (auto &f : earlier) {
        const std::optional<PolishResult> p = co_await valueOf(f);
        if (!p)
            co_return std::nullopt;
        polished.append(p->text);
    }
    cancel.throwIfCancelled();
    co_return co_await deps.polish(s, text, SpeculativePolish::before(screen, polished, speculativeBeforeLimit),
                                   cancel);
}

// The whole text: with a tail, the turns' polishes and the tail's, joined;
// when a turn gave nothing usable, or without a tail, the formatted text
// polished whole.
PolishTask polishWhole(SpeculationDeps deps, std::shared_ptr<SessionRecord> s, std::optional<QString> tail,
                       QList<PolishFuture> turns, std::optional<QString> screen, QString formatted,
                       CancelToken cancel)
{
    if (tail) {
        QList<PolishResult> results;
        QStringList polished;
        for (auto &f : turns) {
            const std::optional<PolishResult> p = co_await valueOf(f);
            if (!stitchable(p))
                break;
            results.append(*p);
            polished.append(p->text);
        }
        cancel.throwIfCancelled();
        if (results.size() == turns.size()) {
            if (tail->isEmpty())
                co_return SpeculativePolish::stitch(results);
            const std::optional<PolishResult> last = co_await deps.polish(
                s, *tail, SpeculativePolish::before(screen, polished, speculativeBeforeLimit), cancel);
            if (!last)
                co_return std::nullopt;
            results.append(*last);
            co_return SpeculativePolish::stitch(results);
        }
    }
    co_return co_await deps.polish(s, formatted, screen, cancel);
}

} // namespace

// ---- Opening the stream ----

void DictationController::startCloudStream(const SessionPtr &s, Stream<QByteArray> frames)
{
    if (!s || !s->tokenTask.isValid())
        return;
    s->tasks.push_back(Velto::start([self = QPointer<DictationController>(this), s, token = s->tokenTask,
                                     frames = std::move(frames)](CancelToken cancel) mutable {
        return runCloud(self, s, token, std::move(frames), cancel);
    }));
}

QCoro::Task<> DictationController::runCloud(QPointer<DictationController> self, SessionPtr s,
                                            QFuture<std::optional<SttTokenCache::Held>> token,
                                            Stream<QByteArray> frames, CancelToken cancel)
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
    if (!self || self->m_session != s || s->concluded || self->m_phase == Phase::done)
        co_return;
    if (held->onDeviceOnly) {
        s->cloudOff = CloudFailure{CloudFailure::OnDeviceOnly{}};
        co_return;
    }
    if (self->m_phase != Phase::listening)
        DictationLog::write(lateTokenLine(s->clientKey, s->sinceKeyUpMs(self->m_deps.clock->now())));
    if (!self->m_deps.makeCloud)
        co_return;
    std::shared_ptr<Cloud::CloudStream> stream = self->m_deps.makeCloud();
    if (!stream)
        co_return;
    s->cloud = stream;
    s->cloudUp = true;
    const QStringList keyterms =
        self->m_dictionary ? self->m_dictionary->keytermsQuery(s->screenTerms, keytermsMax, keytermLongest, keytermsBudget)
                           : QStringList();
    const QString language = self->m_settings ? self->m_settings->language() : QString();
    stream->start(held->token, language, QStringList(), keyterms, std::move(frames));
    s->cloudStarted = true;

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
        if (!text || !self || self->m_session != s || self->m_phase != Phase::listening)
            co_return;
        if (text->isEmpty() || text->size() <= s->liveText.size())
            continue;
        s->liveText = *text;
        self->pushListening(s, std::nullopt);
    }
}

QCoro::Task<> DictationController::readTurns(QPointer<DictationController> self, SessionPtr s,
                                             Stream<Cloud::TurnLedger::Turn> turns, CancelToken cancel)
{
    for (;;) {
        const std::optional<Cloud::TurnLedger::Turn> turn = co_await turns.next(cancel);
        if (!turn || !self || self->m_session != s)
            co_return;
        self->speculateTurn(s, *turn);
    }
}

QCoro::Task<> DictationController::readDrained(QPointer<DictationController> self, SessionPtr s,
                                               Stream<QString> drained, CancelToken cancel)
{
    for (;;) {
        const std::optional<QString> text = co_await drained.next(cancel);
        if (!text || !self || self->m_session != s)
            co_return;
        self->speculate(s, *text);
    }
}

// ---- The socket wait at key-up ----

QCoro::Task<std::optional<CloudResult>> DictationController::endCloudWait(SessionPtr s)
{
    QPointer<DictationController> self(this);
    Platform::Clock *clock = m_deps.clock;
    const qint64 deadline = clock->uptimeMs() + socketWaitMs;
    while (clock->uptimeMs() < deadline) {
        if (s->cloudStarted && s->cloud) {
            co_return co_await self->endTurn(s->cloud, s);
        }
        if (!s->cloud && s->cloudOff)
            break; // the cloud was turned off: no reason to wait
        co_await clock->sleep(socketPoll);
        if (!self)
            co_return std::nullopt;
    }
    DictationLog::write(noSocketLine(s->clientKey));
    co_return std::nullopt;
}

QCoro::Task<std::optional<CloudResult>> DictationController::endTurn(std::shared_ptr<Cloud::CloudStream> stream,
                                                                     SessionPtr s)
{
    Platform::Clock *clock = m_deps.clock;
    const qint64 began = clock->uptimeMs();
    std::optional<CloudResult> result;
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

bool DictationController::recentFailure(const std::optional<QDateTime> &failedAt, const QDateTime &now)
{
    return failedAt && failedAt->msecsTo(now) < recentFailureMs;
}

void DictationController::watchRace(const SessionPtr &s, QFuture<std::optional<CloudResult>> cloud)
{
    auto race = std::make_shared<RaceState>();
    s->race = race;
    if (cloud.isValid()) {
        s->tasks.push_back(Velto::start([self = QPointer<DictationController>(this), s, race, cloud](CancelToken c) {
            return collectRace(self, s, race, cloud, c);
        }));
    } else {
        race->assemblyDone = true;
    }
    if (!m_deps.raceAllowed || !m_deps.raceAllowed(*s))
        return;
    race->watching = true;
    const bool recent = recentFailure(m_lastAssemblyFailureAt, m_deps.clock->now());
    if (!m_deps.raceWatcher) {
        race->watching = false;
        return;
    }
    s->tasks.push_back(Velto::start([watcher = m_deps.raceWatcher, s, race, recent](CancelToken) {
        return watcher(s, race, recent);
    }));
}

QCoro::Task<> DictationController::collectRace(QPointer<DictationController> self, SessionPtr s,
                                               std::shared_ptr<RaceState> race,
                                               QFuture<std::optional<CloudResult>> cloud, CancelToken cancel)
{
    const std::optional<CloudResult> result = co_await valueOf(cloud);
    cancel.throwIfCancelled();
    race->assembly = result;
    race->assemblyComplete = s->cloud ? s->cloud->lastTurnComplete() : false;
    if (self)
        race->assemblyAt = s->sinceKeyUpMs(self->m_deps.clock->now());
    race->assemblyDone = true;
}

// ---- The format context and the send rule ----

DictationLanguages::Selection DictationController::languageChoice(const Session &s) const
{
    if (m_deps.languageChoice) {
        if (auto chosen = m_deps.languageChoice(s))
            return *chosen;
    }
    if (!m_settings)
        return DictationLanguages::automatic(DictationLanguages::Writing::latin, false, s.heard,
                                             DictationLanguages::Letters::native);
    // The destination's rule, when the focus read found one, picks the letters.
    const DictationLanguages::Writing writing =
        s.output && s.output->writing ? *s.output->writing : m_settings->dictationWriting();
    const bool hindi = m_settings->dictationHindi() || (s.output && s.output->lettersFromRule);
    return DictationLanguages::automatic(writing, hindi, s.heard, m_settings->dictationArabicLetters());
}

FormatContext DictationController::formatContext(const Session &s, FormatPass pass, const FocusTarget &target) const
{
    FormatContext c;
    c.pass = pass;
    c.mode = s.mode;
    c.charBefore = target.charBefore;
    c.charAfter = target.charAfter;
    c.fieldEmpty = target.fieldEmpty;
    if (m_dictionary) {
        const auto &cache = m_dictionary->cache();
        c.pairs = cache.replacements + cache.learnedPairs;
        c.terms = cache.keyterms + cache.learnedTerms;
        c.commands = m_dictionary->commands();
        if (s.sendIsWord)
            c.commands = DictationCommands::without(VoiceCommandAction::send, c.commands);
    }
    c.language = m_settings ? m_settings->language() : QString();
    c.codeLike = target.appClass.isCodeLike() || s.mode.key == QLatin1String("code");
    c.surface = s.surface;
    c.screenTerms = s.screenTerms;
    if (m_deps.spellings)
        c.spellings = m_deps.spellings();
    if (m_deps.style)
        c.register_ = m_deps.style(target.app.bundleId, m_deps.clock->now());
    c.selection = languageChoice(s);
    c.preferences = DictationLanguages::preferences(*c.selection);
    c.keepScratch = pass == FormatPass::final && cloudPass() && polished(s);
    return c;
}

bool DictationController::sendIsWordFor(const FocusTarget &target, const std::optional<SendPolicy::Landing> &last,
                                        double now)
{
    if (target.secure || AppClass::blocksActions(target.appClass, target.app.bundleId))
        return true;
    if (target.hasField && !target.fieldEmpty)
        return false;
    if (!last)
        return true;
    const bool sameApp = last->pid == target.app.pid && last->bundleId == target.app.bundleId;
    const double age = now - last->at;
    return !(sameApp && age >= 0 && age <= recentLandingS);
}

bool DictationController::sendAloneIsWord(Session &s, const FocusTarget &target) const
{
    const QDateTime epoch2001(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    const double now = epoch2001.msecsTo(m_deps.clock->now()) / 1000.0;
    const bool word = sendIsWordFor(target, m_lastLanding, now);
    if (word)
        s.sendIsWord = true;
    return word;
}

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

bool DictationController::speculationWanted(const Session &s, const QString &text) const
{
    const SpeculationDeps &d = m_deps.speculation;
    return d.wanted ? d.wanted(s, text) : !trimmed(text).isEmpty();
}

void DictationController::speculateTurn(const SessionPtr &s, const Cloud::TurnLedger::Turn &turn)
{
    const SpeculationDeps &d = m_deps.speculation;
    if (!s || m_session != s || m_phase != Phase::listening || s->concluded || !cloudPass() || !s->target)
        return;
    if (!s->speculation)
        s->speculation = std::make_shared<Speculation>();
    Speculation &spec = *s->speculation;
    if (spec.turnsBroken || spec.task.isValid())
        return;
    const FormatResult formatted =
        DictationFormatter::format(turn.text, alone(formatContext(*s, FormatPass::final, *s->target)));
    const QString text = trimmed(formatted.text);
    const bool cue = d.hasCorrectionCue ? d.hasCorrectionCue(text) : SpeculativePolish::hasCorrectionCue(text);
    const bool bulleted = d.isBulleted ? d.isBulleted(text) : SpeculativePolish::isBulleted(text);
    if (!formatted.directives.isEmpty() || cue || bulleted || !speculationWanted(*s, text) || !d.polish) {
        spec.turnsBroken = true;
        return;
    }
    QList<PolishFuture> earlier;
    for (const auto &t : spec.turns)
        earlier.append(t.task);
    auto task = settle(*s, spec.stop.token(), [d, s, earlier, screen = s->target->before, text](CancelToken cancel) {
        return polishTurn(d, s, earlier, screen, text, cancel);
    });
    spec.turns.append(Speculation::Turn{turn.text, task});
}

void DictationController::speculate(const SessionPtr &s, const QString &partial)
{
    const SpeculationDeps &d = m_deps.speculation;
    if (!s || m_session != s || s->concluded || !cloudPass() || !s->target)
        return;
    if (!s->speculation)
        s->speculation = std::make_shared<Speculation>();
    Speculation &spec = *s->speculation;
    if (spec.task.isValid() || trimmed(partial).isEmpty() || !d.polish)
        return;
    const FormatContext finalContext = formatContext(*s, FormatPass::final, *s->target);
    const FormatResult formatted = DictationFormatter::format(partial, finalContext);
    const bool sendAlone = d.isSendAlone ? d.isSendAlone(formatted) : isSendAlone(formatted);
    const bool cue = d.hasCorrectionCue ? d.hasCorrectionCue(formatted.text)
                                        : SpeculativePolish::hasCorrectionCue(formatted.text);
    const bool bulleted = d.isBulleted ? d.isBulleted(formatted.text) : SpeculativePolish::isBulleted(formatted.text);
    if (sendAlone || !formatted.directives.isEmpty() || cue || bulleted || !speculationWanted(*s, formatted.text))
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
        tail = d.tail ? d.tail(partial, raws) : SpeculativePolish::tail(partial, raws);
    // The rest after the turns is formatted as a piece of its own.
    std::optional<QString> rest;
    if (tail)
        rest = trimmed(DictationFormatter::format(*tail, alone(finalContext)).text);
    spec.task = settle(*s, spec.stop.token(), [d, s, rest, turns = rest ? turns : QList<PolishFuture>(), screen = s->target->before,
                            text = formatted.text](CancelToken cancel) {
        return polishWhole(d, s, rest, turns, screen, text, cancel);
    });
    DictationLog::write(speculationLine(s->clientKey, turns.size(), tail.has_value()));
}

} // namespace Velto
