// The road of one dictation: key signals through the gesture machine, the
// hold timer, preparing, listening, the endings and the least landing.

#include "Features/Dictation/Session/DictationController.h"

#include "Features/Dictation/Focus/AXWake.h"
#include "Features/Dictation/Focus/FocusProbe.h"
#include "Features/Dictation/Focus/ScreenContext.h"
#include "Features/Dictation/Focus/SurfaceChoice.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Keys/KeySensor.h"
#include "Features/Dictation/Languages/LanguageDetector.h"
#include "Features/Dictation/Mic/DictationMic.h"
#include "Features/Dictation/Records/DictationDictionary.h"
#include "Features/Dictation/Records/DictationHistory.h"
#include "Features/Dictation/Session/SpeechEndpoints.h"
#include "Features/Dictation/Speech/LocalDraft.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Clock.h"
#include "Platform/Screen/ScreenGrabber.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtGui/QImage>

namespace Velto {

namespace {

// A level must lie above this to count as speech; 0.08 itself does not. readLevels() makes the
// comparison, and the hands-free silence check rests on its result.
constexpr double speechLevel = 0.08;
constexpr auto handsFreePoll = std::chrono::milliseconds(150);
// Compared with a strict greater-than, so the first elapsed time that ends a hands-free session is
// 180'000 ms, three minutes. The check runs once per poll, so the end can come about 150 ms later.
constexpr qint64 handsFreeLimitMs = 179'999;
constexpr qint64 handsFreeSilenceMs = 1100;
// How long closeTail() is asked to hold the microphone after the end of listening. finish() picks
// this one when the cloud pass is on and the shorter one when it is off.
constexpr int cloudTailMs = 280;
constexpr int localTailMs = 160;

QString tf(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

// Log lines and texts are built here, outside the coroutines (GCC 12 and
// QStringLiteral inside coroutine bodies do not mix).
QString sessionLine(const QString &clientKey, const QString &rest)
{
    return QStringLiteral("session ") + clientKey + u' ' + rest;
}
QString micFailedText() { return QStringLiteral("The microphone could not start."); }
QString draftFailedLine(const QString &ck, const QString &why) { return sessionLine(ck, QStringLiteral("draft failed: ") + why); }
QString outputRuleLine(const QString &ck, const QString &rule) { return sessionLine(ck, QStringLiteral("output rule ") + rule); }
QString secureRole() { return QStringLiteral("AXSecureTextField"); }
QString shotFolder(const QString &root, qint64 epochMs, const QString &clientKey)
{
    // With epochMs 1700000000000 and a key ending in a1b2c3 this gives
    // Captures/1700000000000-a1b2c3 under the root. A key shorter than six characters is used
    // whole.
    return QDir(root).filePath(QStringLiteral("Captures/%1-%2").arg(epochMs).arg(clientKey.right(6)));
}

} // namespace

// MARK: the gesture's outputs

void DictationController::run(GestureOutput output)
{
    // Each stage called here checks the phase for itself and returns when it does not fit, so an
    // output that comes too late or twice does nothing.
    switch (output) {
    case GestureOutput::prepare: prepare(); break;
    case GestureOutput::trigger: listen(false); break;
    case GestureOutput::commit: finish(); break;
    case GestureOutput::abort: abortSession(); break;
    case GestureOutput::lock: listen(true); break;
    case GestureOutput::lockStop: finish(); break;
    case GestureOutput::cancel: cancelSession(); break;
    }
}

// MARK: preparing

void DictationController::prepare()
{
    // A new press counts only when nothing is under way. While a session is armed, listening or
    // finishing, it keeps m_session and the press is dropped.
    if (m_phase != Phase::idle && m_phase != Phase::done)
        return;
    // The session before may still have work waiting. It is cancelled while m_session still points
    // to it; whatever resumes later finds m_session changed and leaves.
    if (m_session)
        m_session->cancelTasks();
    flushTrace();
    m_session = std::make_shared<Session>(++m_nextId, DictationHistory::newClientKey(), m_deps.clock->now());
    emit sessionChanged();
    const SessionPtr s = m_session;
    setPhase(Phase::armed);
    // Escape stays the application's until the session shows (listening):
    // a combination finished before then reaches it whole.
    m_sensor->setSessionLive(false);
    m_sensor->setWatchingTyping(false);
    DictationLog::write(sessionLine(s->clientKey, QStringLiteral("prepare")));
    // With neither a local draft nor the cloud there is nothing to turn speech into text, so the
    // press ends before the focus is read or the microphone is warmed.
    if (m_draftUnavailable && !cloudAllowed()) {
        refuseNoSpeech(s);
        return;
    }
    // The tasks can resume after the controller is gone, so they hold it through a QPointer and
    // test it after every wait. The session is held by shared pointer and stays valid for them.
    // Focus, microphone and draft get ready side by side.
    const QPointer<DictationController> self(this);
    s->tasks.push_back(Velto::start([self, s](CancelToken) { return focusRead(self, s); }));
    s->tasks.push_back(Velto::start([self, s](CancelToken) { return warmMic(self, s); }));
    s->tasks.push_back(Velto::start([self](CancelToken) -> QCoro::Task<> {
        if (self)
            co_await self->prepareDraft();
    }));
    // Without this call s->tokenTask stays invalid, and openMic() reads that as a session that
    // does not stream to the cloud.
    if (cloudPass())
        provideToken(s);
}

QCoro::Task<FocusTarget> DictationController::readFocus() const
{
    // An injected reader goes first, then the probe. With neither, the answer is an empty target,
    // so callers need no separate case for a missing reader.
    if (m_deps.readFocus) {
        auto reading = m_deps.readFocus();
        co_return co_await std::move(reading);
    }
    if (m_deps.probe) {
        auto reading = m_deps.probe->read();
        co_return co_await std::move(reading);
    }
    co_return FocusTarget{};
}

QCoro::Task<> DictationController::focusRead(QPointer<DictationController> self, SessionPtr s)
{
    if (!self)
        co_return;
    auto reading = self->readFocus();
    const FocusTarget target = co_await std::move(reading);
    if (!self || self->m_session != s)
        co_return; // a newer press replaced the session
    // Stored before the secure check below, so the session keeps its target even when it is
    // refused.
    s->target = target;
    // What the rule gives is kept in s->output, which polished() prefers to the general setting.
    if (self->m_deps.outputRule) {
        s->output = self->m_deps.outputRule(target);
        if (s->output && s->output->rule)
            DictationLog::write(outputRuleLine(s->clientKey, *s->output->rule));
    }
    // An empty bundle id becomes no id at all, so the choice of mode does not look for an
    // application with an empty name.
    const std::optional<QString> bundleId =
        target.app.bundleId.isEmpty() ? std::nullopt : std::optional<QString>(target.app.bundleId);
    s->mode = DictationModes::select(bundleId, DictationModes::merged(self->m_dictionary->cache().modes));
    s->surface = Surfaces::surfaceOf(target);
    // The answer can arrive when listening has already begun, so a password field ends the session
    // here in either phase, and no words from the screen stay with it.
    if (target.secure) {
        s->screenTerms.clear();
        self->refuseSecure(s);
        co_return;
    }
    // The role is tested as well as the secure flag: a field that carries the secure role without
    // the flag gives no terms either. Otherwise up to 100 terms are asked for from the text before
    // the cursor and the window title.
    s->screenTerms = target.role == secureRole() ? QStringList()
                                                 : ScreenContext::terms(target.before, target.windowTitle, 100);
    // A read that comes back after the session ended shows nothing.
    if (s->concluded)
        co_return;
    // While the session is only armed nothing is shown; listen() reads the stored target when it
    // pushes its first state.
    if (self->m_phase == Phase::listening)
        self->pushListening(s, std::nullopt);
}

QCoro::Task<> DictationController::warmMic(QPointer<DictationController> self, SessionPtr s)
{
    if (!self || !self->m_deps.microphone)
        co_return;
    DictationMic *mic = self->m_deps.microphone;
    // The microphone is told how long ago the key went down. If this runs 12 ms after the press,
    // it gets 12.
    const int pressAgo = int(s->downAt.msecsTo(self->m_deps.clock->now()));
    bool failed = false;
    try {
        auto warming = mic->warm(pressAgo);
        const int took = co_await std::move(warming);
        s->timings.warm = took;
        s->input = mic->device();
    } catch (const Cancelled &) {
        // A cancelled wait is passed on, so a session that was ended on purpose is not reported as
        // a microphone failure.
        throw;
    } catch (const std::exception &) {
        failed = true;
    }
    // The error is shown only while this session is current and still open. Otherwise it would
    // cover the state of a newer press or of an ending already shown.
    if (failed && self && self->m_session == s && !s->concluded) {
        self->m_widget->set(WidgetState::Error{micFailedText(), std::nullopt});
        self->conclude(s, false);
    }
}

void DictationController::provideToken(const SessionPtr &s)
{
    // The future is put in place before any answer exists, so later stages can wait on tokenTask
    // in the same way whether the token was held or has to be fetched.
    auto promise = std::make_shared<QPromise<std::optional<SttTokenCache::Held>>>();
    promise->start();
    s->tokenTask = promise->future();
    if (auto held = takeToken()) {
        s->timings.token = 0;
        promise->addResult(held);
        promise->finish();
        // No token request goes out on this path, so the connection is warmed by a call of its
        // own.
        m_arming->warmTheConnection(s->clientKey);
        return;
    }
    // The client is copied into the task, so the request does not reach through the controller,
    // which may be gone by the time it runs.
    s->tokenRequest = Velto::start([self = QPointer<DictationController>(this), s, api = m_deps.api,
                                    promise](CancelToken token) { return requestToken(self, s, api, promise, token); });
}

QCoro::Task<> DictationController::requestToken(QPointer<DictationController> self, SessionPtr s, APIClient api,
                                                 std::shared_ptr<QPromise<std::optional<SttTokenCache::Held>>> promise,
                                                 CancelToken token)
{
    // Whatever happens, the task gives an answer: nothing, unless a token came.
    struct Settle {
        std::shared_ptr<QPromise<std::optional<SttTokenCache::Held>>> promise;
        std::optional<SttTokenCache::Held> held;
        // Runs on every way out: an early return, a rethrown cancel or the normal end. Without it
        // a stage waiting on tokenTask could wait forever. It is set up before the first check of
        // self so that this return is covered too.
        ~Settle()
        {
            promise->addResult(held);
            promise->finish();
        }
    } settle{promise, std::nullopt};
    if (!self)
        co_return;
    std::optional<SttToken> answer;
    try {
        auto request = api.send(SpeechEndpoints::sttToken(), token);
        answer = co_await std::move(request);
    } catch (const Cancelled &) {
        throw;
    } catch (const std::exception &) {
        // The stream start decides what a press without a token does.
    }
    // Leaving here without an answer settles the promise with no token.
    if (!self || !answer)
        co_return;
    Platform::Clock *clock = self->m_deps.clock;
    self->m_dictionary->update(*answer, clock->now());
    s->timings.token = s->downAt.msecsTo(clock->now());
    const qint64 nowMs = clock->uptimeMs();
    // The expiry is counted on the uptime, so a change of the wall clock does not move it. An
    // uptime of 50'000 ms and expiresIn of 600 seconds give 650'000; a negative expiresIn counts
    // as 0 and expires at once.
    settle.held = SttTokenCache::Held{answer->token, answer->onDeviceOnly, nowMs,
                                      nowMs + std::max<qint64>(answer->expiresIn, 0) * 1000};
}

bool DictationController::polished(const Session &session) const
{
    // A rule found for the focused application wins. The setting decides only when the focus read
    // gave none, or has not come back yet.
    if (session.output)
        return session.output->polished;
    return m_settings->dictationOutput() == Settings::DictationOutput::polished;
}

// MARK: listening

void DictationController::listen(bool locked)
{
    // Only an armed session can start to listen. A second call returns here, so the tasks below
    // are started once per session.
    const SessionPtr s = m_session;
    if (!s || m_phase != Phase::armed || s->concluded)
        return;
    // The phase comes first: pushListening() and the reading loops below return at once in any
    // other phase.
    setPhase(Phase::listening);
    const QDateTime now = m_deps.clock->now();
    s->locked = locked;
    s->listeningAt = now;
    s->timings.gateOpen = s->downAt.msecsTo(now);
    m_sensor->setSessionLive(true); // Escape is Velto's until the session ends
    m_sensor->setWatchingTyping(false);
    // "?" when no focused application is known (yet).
    const QString bundle =
        s->target && !s->target->app.bundleId.isEmpty() ? s->target->app.bundleId : QStringLiteral("?");
    // The microphone may still be warming, or may be absent. Then the line says warm=-1 and
    // input=unknown.
    DictationLog::write(sessionLine(s->clientKey, QStringLiteral("listen locked=%1 app=%2 input=%3 warm=%4 ms")
                                                      .arg(tf(locked), bundle,
                                                           s->input ? s->input->line() : QStringLiteral("unknown"))
                                                      .arg(s->timings.warm.value_or(-1))));
    m_widget->emitEvent(WidgetEvent::Inhale{});
    // The first state gives a level of 0 outright; passing none would take over a level already on
    // show.
    pushListening(s, 0);
    const QPointer<DictationController> self(this);
    s->tasks.push_back(Velto::start([self, s](CancelToken token) { return openMic(self, s, token); }));
    s->tasks.push_back(Velto::start([self, s](CancelToken token) { return readLevels(self, s, token); }));
    s->tasks.push_back(Velto::start([self, s](CancelToken token) { return readLiveWords(self, s, token); }));
    // A locked session has no held key whose release would end it, so a poll watches for silence
    // and the time limit. A held session is not polled.
    if (locked)
        watchHandsFree(s);
    if (m_settings->screenCaptures())
        startTrail(s);
}

QCoro::Task<> DictationController::openMic(QPointer<DictationController> self, SessionPtr s, CancelToken token)
{
    if (!self || !self->m_deps.microphone)
        co_return;
    DictationMic *mic = self->m_deps.microphone;
    auto opening = mic->open(token);
    Stream<QByteArray> cloudFrames = co_await std::move(opening);
    if (!self)
        co_return;
    // The draft gets a subscription of its own. The stream that open() returned is kept for the
    // cloud, so the two readers do not take frames from each other.
    Stream<QByteArray> draftFrames = mic->subscribe();
    if (self->cloudPass() && self->sessionCloud())
        self->sessionCloud()->keepAudio(s, mic->subscribe());
    // A draft that cannot start is only logged. The session goes on, and the cloud stream below
    // can still start.
    if (LocalDraft *draft = self->m_deps.draft) {
        std::optional<QString> failure;
        try {
            auto starting = draft->start(std::move(draftFrames));
            co_await std::move(starting);
        } catch (const Cancelled &) {
            throw;
        } catch (const DraftError &e) {
            failure = e.description();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        if (failure)
            DictationLog::write(draftFailedLine(s->clientKey, *failure));
    }
    // Starting the draft may have taken long enough for another press to replace the session, so
    // this is checked again before the cloud gets the frames.
    if (!self || self->m_session != s)
        co_return;
    // Only a session that asked for a token streams to the cloud. Any other
    // first stream is dropped here, so nobody keeps frames nobody reads.
    if (s->tokenTask.isValid() && self->sessionCloud())
        self->sessionCloud()->start(s, std::move(cloudFrames));
    else
        cloudFrames.cancel();
}

QCoro::Task<> DictationController::readLevels(QPointer<DictationController> self, SessionPtr s, CancelToken token)
{
    // An injected level stream is enough by itself; without one the levels come from the
    // microphone.
    if (!self || (!self->m_deps.microphone && !self->m_deps.levelStream))
        co_return;
    Stream<double> levels =
        self->m_deps.levelStream ? self->m_deps.levelStream() : self->m_deps.microphone->levelStream();
    for (;;) {
        // The wait ends with a level, or with nothing when the stream is over. The phase is tested
        // after it, so the first level that arrives once listening has ended stops the loop and
        // changes nothing.
        const std::optional<double> level = co_await levels.next(token);
        if (!level || !self || self->m_session != s || self->m_phase != Phase::listening)
            co_return;
        if (*level > speechLevel) {
            s->lastSpeechAt = self->m_deps.clock->now();
            s->spoke = true;
        }
        self->pushListening(s, *level);
        self->m_widget->emitEvent(WidgetEvent::LevelTick{});
    }
}

QCoro::Task<> DictationController::readLiveWords(QPointer<DictationController> self, SessionPtr s, CancelToken token)
{
    if (!self || !self->m_deps.draft)
        co_return;
    Stream<QString> live = self->m_deps.draft->volatileText();
    for (;;) {
        const std::optional<QString> text = co_await live.next(token);
        if (!text || !self || self->m_session != s || self->m_phase != Phase::listening)
            co_return;
        // Only changed text counts as speech. The same text sent again leaves lastSpeechAt alone,
        // so the hands-free silence keeps growing.
        if (*text != s->liveText) {
            s->lastSpeechAt = self->m_deps.clock->now();
            s->spoke = true;
        }
        // The text and any command in it are stored first, because pushListening() builds the
        // shown state from the session's fields.
        s->liveText = *text;
        self->noteCommand(*s, *text);
        self->pushListening(s, std::nullopt);
    }
}

void DictationController::pushListening(const SessionPtr &s, std::optional<double> level)
{
    // Late callers from tasks and captures all come through here. The test keeps them from putting
    // the listening state back over the finishing one or over a newer session.
    if (!s || m_session != s || m_phase != Phase::listening)
        return;
    ListeningInfo info;
    // Without a new level the last one shown is kept, so new words or a new picture do not make
    // the meter drop.
    if (level)
        info.level = *level;
    else if (const auto *shown = m_widget->state().as<WidgetState::Listening>())
        info.level = shown->info.level;
    info.app = s->target ? s->target->app : AppInfo{};
    info.locked = s->locked;
    info.clockMs = s->elapsedMs(m_deps.clock->now());
    info.language = m_settings->language();
    info.captures = s->captures.size();
    info.liveText = s->liveText;
    // The fallback mode is shown as no mode, not by its label.
    info.mode = s->mode.isFallback ? std::nullopt : std::optional<QString>(s->mode.label);
    info.lastCommand = s->lastCommand;
    m_widget->set(WidgetState::Listening{info});
}

std::optional<QString> DictationController::endingCommand(const QString &text, const QList<CommandPhrase> &commands)
{
    // Trailing spaces and punctuation are cut before matching, so "Add a New Line." is compared as
    // "add a new line". The pattern is static and so is built once.
    static const QRegularExpression tail(QStringLiteral("[\\s\\p{P}]+$"));
    const QString said = text.toLower().remove(tail);
    std::optional<QString> best;
    for (const CommandPhrase &c : commands) {
        // A blank phrase has to be skipped, as every text ends with the empty string and it would
        // match anything.
        if (c.kind != QLatin1String("command") || c.phrase.trimmed().isEmpty())
            continue;
        const QString phrase = c.phrase.trimmed().toLower();
        if (!said.endsWith(phrase))
            continue;
        // The phrase must start at a word's beginning. For "online" and the phrase "line", at is 2
        // and the character before it is "n", so it is refused; in "new line" a space stands there
        // and it matches.
        const qsizetype at = said.size() - phrase.size();
        if (at > 0 && said.at(at - 1).isLetterOrNumber())
            continue; // not a whole word
        // The longest phrase wins: of "line" and "new line" the text "add a new line" gives the
        // second. Between two of equal length the earlier one stays.
        if (!best || c.phrase.size() > best->size())
            best = c.phrase;
    }
    return best;
}

void DictationController::noteCommand(Session &s, const QString &text)
{
    if (!s.mode.rules.commands)
        return;
    const QList<CommandPhrase> commands = m_dictionary->commands();
    const auto matched = m_deps.matchCommand ? m_deps.matchCommand(text, commands) : endingCommand(text, commands);
    // With no match the last command stays as it was, so it remains on show while the speaker goes
    // on.
    if (!matched || matched == s.lastCommand)
        return;
    s.lastCommand = matched;
}

void DictationController::watchHandsFree(const SessionPtr &s)
{
    // The watch is one of the session's tasks, so conclude() cancels it with the others.
    s->tasks.push_back(Velto::start([self = QPointer<DictationController>(this), s](CancelToken token) {
        return runHandsFree(self, s, token);
    }));
}

QCoro::Task<> DictationController::runHandsFree(QPointer<DictationController> self, SessionPtr s, CancelToken token)
{
    Platform::Clock *clock = self ? self->m_deps.clock : nullptr;
    while (clock && !token.isCancelled()) {
        try {
            co_await clock->sleep(handsFreePoll, token);
        } catch (const Cancelled &) {
            // Checked below like any other wake-up.
        }
        // Tested after every wake-up, a cancelled one included, so an ended or replaced session is
        // not finished a second time.
        if (!self || self->m_session != s || self->m_phase != Phase::listening || !s->locked)
            co_return;
        const QDateTime now = clock->now();
        const bool atLimit = s->elapsedMs(now) > handsFreeLimitMs;
        // Silence counts only once something was said, so a speaker who takes time to begin is
        // stopped by the time limit alone. With the last speech at 5'000 ms, a poll at 6'100 ms
        // goes on, as 1'100 is not above the limit; one at 6'101 ms would end it.
        const bool silent = s->spoke && s->lastSpeechAt && s->lastSpeechAt->msecsTo(now) > handsFreeSilenceMs;
        if (atLimit || silent) {
            // This ending comes from the clock and not from a key, so the gesture machine has not
            // moved. It is set back by hand; otherwise it would take the next press for part of
            // the session that is over.
            self->m_machine.phase = GestureMachine::Phase::idle;
            self->m_machine.prepared = false;
            self->m_machine.lastShortTapAt.reset();
            self->finish();
            co_return;
        }
    }
}

// MARK: circles while listening

bool DictationController::screenCaptureAllowed() const { return m_deps.grabber && m_deps.grabber->preflight(); }

void DictationController::startTrail(const SessionPtr &s)
{
    if (!m_deps.startTrail)
        return;
    // The callback holds both sides weakly. It does not keep a finished session alive, and a
    // circle reported after either is gone does nothing.
    m_deps.startTrail([self = QPointer<DictationController>(this), weak = std::weak_ptr<Session>(s)](
                          const Circle::CircleHit &hit, int number) {
        if (auto s = weak.lock(); s && self)
            self->circleHit(s, hit, number);
    });
}

void DictationController::circleHit(const SessionPtr &s, const Circle::CircleHit &hit, int number)
{
    if (m_session != s || m_phase != Phase::listening)
        return;
    const QDateTime now = m_deps.clock->now();
    // The folder is made with the first circle and reused for later ones, so a session without
    // circles leaves no empty folder.
    if (!s->folder) {
        s->folder = shotFolder(m_deps.files.root(), now.toMSecsSinceEpoch(), s->clientKey);
        QDir().mkpath(*s->folder);
    }
    const qint64 elapsed = s->elapsedMs(now);
    // Notes how far the live text had come when the circle was drawn: 42 characters give 42. No
    // text yet gives -1.
    const qint64 chars = s->liveText.isEmpty() ? -1 : s->liveText.size();
    if (!screenCaptureAllowed())
        s->captureDenied = true;
    // Counted up before the shot starts and down when takeShot() is through, so s->shots tells how
    // many are still being made. The shot is spawned outside s->tasks, so conclude() does not
    // cancel it.
    ++s->shots;
    spawn(takeShot(QPointer<DictationController>(this), s, hit, number, *s->folder, elapsed, chars));
}

QCoro::Task<> DictationController::takeShot(QPointer<DictationController> self, SessionPtr s, Circle::CircleHit hit,
                                            int number, QString folder, qint64 elapsedMs, qint64 partialChars)
{
    std::optional<QString> file;
    if (self && self->m_deps.captureCircle) {
        auto capturing = self->m_deps.captureCircle(hit, number, folder);
        file = co_await std::move(capturing);
    }
    // Only the session is tested here, not the phase, so a picture that is ready after the key
    // went up still joins its session.
    if (file && self && self->m_session == s) {
        CaptureRecord record;
        record.index = number;
        record.elapsedMs = elapsedMs;
        record.file = QUrl::fromLocalFile(*file);
        record.partialChars = partialChars;
        record.rect = hit.bbox;
        s->captures.append(record);
        const QImage picture(*file);
        // A file that cannot be read as an image clears the thumbnail, but its record stays in the
        // list.
        self->m_widget->setCaptureThumb(picture.isNull() ? std::nullopt : std::optional<QImage>(picture));
        self->m_widget->emitEvent(WidgetEvent::Capture{qint64(s->captures.size())});
        self->pushListening(s, std::nullopt);
    }
    // Stands outside the condition, so a shot without a file, or for a replaced session, is
    // counted down too.
    --s->shots;
}

// MARK: endings

void DictationController::teardown(const SessionPtr &s, bool cool)
{
    // The microphone is closed before its readers are cancelled, and sent to rest last. With cool
    // it goes to cool(), as after a secure field; without it to idle(), as after a cancel.
    if (DictationMic *mic = m_deps.microphone)
        mic->close();
    if (m_deps.draft)
        m_deps.draft->cancel();
    if (s->cloudUp && sessionCloud())
        sessionCloud()->cancel(*s);
    if (DictationMic *mic = m_deps.microphone)
        cool ? mic->cool() : mic->idle();
}

void DictationController::refuseSecure(const SessionPtr &s)
{
    // The concluded test makes a second refusal harmless, and a read that belongs to an older
    // session cannot end the current one.
    if (!s || m_session != s || s->concluded)
        return;
    DictationLog::write(sessionLine(s->clientKey, QStringLiteral("secure")));
    m_widget->set(WidgetState::Secure{});
    if (m_deps.stopTrail)
        m_deps.stopTrail();
    teardown(s, true);
    conclude(s, false);
}

void DictationController::refuseNoSpeech(const SessionPtr &s)
{
    if (!s || m_session != s || s->concluded)
        return;
    const QString facts = m_deps.capabilitiesLine ? m_deps.capabilitiesLine() : QString();
    DictationLog::write(sessionLine(s->clientKey, QStringLiteral("no engine: ") + facts + u' '
                                                      + m_draftUnavailable.value_or(QString())));
    m_widget->set(WidgetState::Error{m_draftUnavailable.value_or(noLocaleSentence(m_settings->language(), true)),
                                     std::nullopt});
    conclude(s, false);
    // The draft is prepared again once the refusal is complete. It is spawned on its own, since
    // conclude() has already cancelled the session's tasks.
    spawn(prepareDraft());
}

void DictationController::cancelSession()
{
    const SessionPtr s = m_session;
    // Cancelling works up to the end of listening. From the finishing phase on it is ignored and
    // the landing runs its course.
    if (!s || (m_phase != Phase::armed && m_phase != Phase::listening))
        return;
    DictationLog::write(sessionLine(s->clientKey, QStringLiteral("cancelled")));
    if (m_deps.stopTrail)
        m_deps.stopTrail();
    teardown(s, false);
    m_widget->set(WidgetState::Cancelled{});
    conclude(s, false);
}

void DictationController::abortSession()
{
    const SessionPtr s = m_session;
    if (!s || m_phase != Phase::armed)
        return;
    DictationLog::write(sessionLine(s->clientKey, QStringLiteral("abort")));
    // An armed session has at most a warm microphone: opening it and streaming begin in listen().
    // Idling it is enough, with no need for the whole teardown().
    if (m_deps.microphone)
        m_deps.microphone->idle();
    // Never shown, so nothing to take back: the press ends without a trace.
    conclude(s, true);
}

void DictationController::finish()
{
    const SessionPtr s = m_session;
    // The phase changes right after this test, so a key and the hands-free watch that both ask for
    // the end cause a single landing.
    if (!s || m_phase != Phase::listening || s->concluded)
        return;
    setPhase(Phase::finishing);
    if (m_deps.stopTrail)
        m_deps.stopTrail();
    const QDateTime now = m_deps.clock->now();
    s->keyUpAt = now;
    // Read once, so the label, the cloud's ending and the length of the tail agree even if the
    // setting changes meanwhile.
    const bool cloud = cloudPass();
    m_widget->setWaitLabel(cloud ? std::optional<QString>(polished(*s) ? QStringLiteral("Polishing")
                                                                        : QStringLiteral("Finishing"))
                                 : std::nullopt);
    m_widget->set(WidgetState::Finishing{s->target ? s->target->app : AppInfo{}, qint64(s->captures.size())});
    DictationLog::write(sessionLine(s->clientKey, QStringLiteral("finish live=%1").arg(s->liveText.size())));
    // Measured at the end of the press, so the microphone's tail is not part of the listened time.
    const qint64 listenedMs = s->elapsedMs(now);

    QFuture<std::optional<CloudResult>> cloudTask;
    // A token task is enough on a cloud pass, since the stream may not be up yet after a short
    // press. If this is skipped, cloudTask stays an invalid future, which stands for no cloud
    // answer.
    if ((s->cloudUp || (cloud && s->tokenTask.isValid())) && sessionCloud()) {
        auto promise = std::make_shared<QPromise<std::optional<CloudResult>>>();
        promise->start();
        cloudTask = promise->future();
        auto ending = sessionCloud()->end(s);
        // The task and the promise go in as parameters, not captures. Parameters live in the
        // coroutine's frame, while captures would be gone with this temporary lambda at the first
        // wait.
        spawn([](QCoro::Task<std::optional<CloudResult>> ending,
                 std::shared_ptr<QPromise<std::optional<CloudResult>>> promise) -> QCoro::Task<> {
            std::optional<CloudResult> result;
            try {
                // A cloud pass that fails leaves the result empty, and the promise is settled all
                // the same, so whoever waits on cloudTask gets an answer.
                result = co_await std::move(ending);
            } catch (const std::exception &) {
            }
            promise->addResult(result);
            promise->finish();
        }(std::move(ending), promise));
    }
    watchRace(s, cloudTask);
    spawn(handOver(QPointer<DictationController>(this), s, cloudTask, cloud ? cloudTailMs : localTailMs, listenedMs));
}

QCoro::Task<> DictationController::handOver(QPointer<DictationController> self, SessionPtr s,
                                            QFuture<std::optional<CloudResult>> cloud, int holdMs, qint64 listenedMs)
{
    if (!self)
        co_return;
    DictationMic *mic = self->m_deps.microphone;
    LocalDraft *draft = self->m_deps.draft;
    // The tail is closed before the draft is asked to finish, so the last sounds belong to what it
    // transcribes. Only then may the microphone go idle.
    if (mic) {
        auto closing = mic->closeTail(holdMs);
        co_await std::move(closing);
    }
    DraftResult result;
    if (self && draft) {
        try {
            auto finishing = draft->finish();
            result = co_await std::move(finishing);
        } catch (const std::exception &) {
            // No draft: the landing works without one.
        }
    }
    if (!self)
        co_return;
    if (mic)
        mic->idle();
    if (self->m_session != s)
        co_return; // a newer press took over: the draft is dropped
    // Counted from the key's release and so including the tail: 280 ms of tail and 90 ms of
    // finishing give 370.
    s->timings.draftFinish = s->sinceKeyUpMs(self->m_deps.clock->now());
    s->draft = result;
    s->texts.draftRaw = result.text;
    co_await self->land(s, result, cloud, listenedMs);
}

void DictationController::conclude(const SessionPtr &s, bool quiet)
{
    if (!s || s->concluded)
        return;
    // Set before the tasks are cancelled, so that one which resumes because of the cancel already
    // sees the session as ended. The test above makes later calls do nothing.
    s->concluded = true;
    s->cancelTasks();
    holdTrace(s);
    if (s->cloudUp && sessionCloud())
        sessionCloud()->cancel(*s);
    if (m_deps.wake)
        m_deps.wake->restLater();
    m_widget->setWaitLabel(std::nullopt);
    m_sensor->setSessionLive(false);
    m_sensor->setWatchingTyping(false);
    refillToken();
    // A session that reached done stays there for a while, and resetPhaseLater() takes it back to
    // idle. Any other ending, and every quiet one, goes to idle at once.
    if (m_phase != Phase::done || quiet)
        setPhase(Phase::idle);
    if (!quiet && m_deps.scheduleSync)
        m_deps.scheduleSync();
    // The session is handed over as a weak pointer, so the five-second wait does not keep it
    // alive.
    spawn(resetPhaseLater(QPointer<DictationController>(this), s));
}

QCoro::Task<> DictationController::resetPhaseLater(QPointer<DictationController> self, std::weak_ptr<Session> weak)
{
    if (!self)
        co_return;
    Platform::Clock *clock = self->m_deps.clock;
    try {
        co_await clock->sleep(std::chrono::seconds(5));
    } catch (const Cancelled &) {
    }
    const auto s = weak.lock();
    // If another press came during the wait, m_session has changed and its phase must be left
    // alone. A cancelled wait comes straight to this test.
    if (self && s && self->m_session == s && self->m_phase != Phase::idle)
        self->setPhase(Phase::idle);
}

void DictationController::hear(const QString &text, Session &s)
{
    s.heard = m_deps.languages ? LanguageDetector::language(text, *m_deps.languages) : std::nullopt;
    if (s.heard)
        DictationLog::write(sessionLine(s.clientKey, QStringLiteral("heard ") + *s.heard));
}

void DictationController::setPhase(Phase phase)
{
    // Setting the same phase again sends no signal, so listeners hear of real changes only.
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

} // namespace Velto
