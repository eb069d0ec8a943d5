/*
 * Runs the listening part of a dictation: begin() stamps the session, shows it on the HUD and
 * starts coroutines that open the microphone, read levels and live words and, when locked, watch
 * for silence. They meet in the SessionRecord: the two readers stamp lastSpeechAt and spoke for
 * the hands-free watch, and pushListening() rebuilds the widget state from the record. A session
 * can end, or the stage be deleted, during a wait, so the coroutines are static, hold a QPointer
 * and check again on waking. Circles arrive by callback and are counted in shots until their
 * picture is dealt with.
 */
#include "Features/Dictation/Session/DictationListening.h"

#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Dictation/Languages/LanguageDetector.h"
#include "Features/Dictation/Mic/DictationMic.h"
#include "Features/Dictation/Records/DictationDictionary.h"
#include "Features/Dictation/Session/SessionOwner.h"
#include "Features/Dictation/Session/SessionCloud.h"
#include "Features/Dictation/Session/SessionRecord.h"
#include "Features/Dictation/Session/StageText.h"
#include "Features/Dictation/Speech/LocalDraft.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Clock.h"
#include "Platform/Screen/ScreenGrabber.h"

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtGui/QImage>

namespace Velto {

namespace {

using namespace StageText;

constexpr double speechLevel = 0.08;
// The hands-free end is noticed only on a wake-up, so it can come about this much later than the
// limits below.
constexpr auto handsFreePoll = std::chrono::milliseconds(150);
// Compared with "greater than", so a session first counts as over the limit at 180000 ms, three
// minutes.
constexpr qint64 handsFreeLimitMs = 179'999;
constexpr qint64 handsFreeSilenceMs = 1100;

// Log lines and texts are built here, outside the coroutines (GCC 12 and
// QStringLiteral inside coroutine bodies do not mix).
QString draftFailedLine(const QString &ck, const QString &why)
{
    return sessionLine(ck, QStringLiteral("draft failed: ") + why);
}
// The time and the last six characters of the key keep folders apart: 1700000000000 and
// "abcdef123456" give Captures/1700000000000-123456 under the root. A shorter key is used whole.
QString shotFolder(const QString &root, qint64 epochMs, const QString &clientKey)
{
    return QDir(root).filePath(QStringLiteral("Captures/%1-%2").arg(epochMs).arg(clientKey.right(6)));
}

} // namespace

Hooks DictationListening::Deps::hooks() const
{
    return {VELTO_HOOK(*this, microphone), VELTO_HOOK(*this, levels), VELTO_HOOK(*this, circles),
            VELTO_HOOK(*this, grabber), VELTO_HOOK(*this, languages)};
}

DictationListening::DictationListening(Deps deps, const SessionView &view, const SessionRules &rules, DictationLog &log,
                                       QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_view(view), m_rules(rules), m_log(log)
{
    // These four are used without a null check, while the other services are tested at each use.
    // Q_ASSERT normally vanishes in release builds, so the caller has to keep this rule.
    Q_ASSERT(m_deps.clock && m_deps.settings && m_deps.dictionary && m_deps.widget);
}

// The guard for everything that arrives late: a session may have been replaced by a newer one, or
// still be current but past listening, and neither may touch the HUD any more.
bool DictationListening::listens(const SessionPtr &s) const
{
    return m_view.currentSession() == s && m_view.sessionListening();
}

DictationListening::~DictationListening() = default;

void DictationListening::begin(const SessionPtr &s, bool locked)
{
    const QDateTime now = m_deps.clock->now();
    s->locked = locked;
    s->listeningAt = now;
    s->timings.gateOpen = s->downAt.msecsTo(now);
    // "?" when no focused application is known (yet).
    const QString app = s->target && !s->target->shownApp().isEmpty() ? s->target->shownApp() : QStringLiteral("?");
    // A warm time of -1 in this line means it was not measured.
    m_log.append(sessionLine(s->clientKey,
                             QStringLiteral("listen locked=%1 app=%2 input=%3 warm=%4 ms")
                                 .arg(trueOrFalse(locked), app, s->input ? s->input->line() : QStringLiteral("unknown"))
                                 .arg(s->timings.warm.value_or(-1))));
    m_deps.widget->emitEvent(WidgetEvent::Inhale{});
    // An explicit 0 rather than none, since none would carry over the level of a listening state
    // still on the widget.
    pushListening(s, 0);
    const QPointer<DictationListening> self(this);
    // The lambdas only pass their captures on as by-value parameters, so the coroutine frames own
    // the pointer and the session and do not depend on the lambda. Keeping the tasks in the
    // session ties them to it.
    s->tasks.push_back(Velto::start([self, s](CancelToken token) { return openMic(self, s, token); }));
    s->tasks.push_back(Velto::start([self, s](CancelToken token) { return readLevels(self, s, token); }));
    s->tasks.push_back(Velto::start([self, s](CancelToken token) { return readLiveWords(self, s, token); }));
    if (locked)
        watchHandsFree(s);
    if (m_deps.settings->screenCaptures())
        startTrail(s);
}

// -- the microphone, levels and live words

QCoro::Task<> DictationListening::openMic(QPointer<DictationListening> self, SessionPtr s, CancelToken token)
{
    if (!self || !self->m_deps.microphone)
        co_return;
    DictationMic *mic = self->m_deps.microphone;
    DictationLog &dictationLog = self->m_log; // outlives the stage
    auto opening = mic->open(token);
    Stream<QByteArray> cloudFrames = co_await std::move(opening);
    if (!self)
        co_return;
    // There is no suspension between the microphone opening and these subscriptions, so the draft
    // and the kept audio start together. An await placed in between could cost them the first
    // words.
    Stream<QByteArray> draftFrames = mic->subscribe();
    if (self->m_rules.cloudPass() && self->m_deps.cloud)
        self->m_deps.cloud->keepAudio(s, mic->subscribe());
    if (LocalDraft *draft = self->m_deps.draft) {
        std::optional<QString> failure;
        try {
            auto starting = draft->start(std::move(draftFrames));
            co_await std::move(starting);
        } catch (const Cancelled &) {
            // Caught ahead of the general handler, so that a cancelled session ends the task
            // instead of being logged as a failed draft. Real draft failures are logged and the
            // session goes on without the draft.
            throw;
        } catch (const DraftError &e) {
            failure = e.description();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        if (failure)
            dictationLog.append(draftFailedLine(s->clientKey, *failure));
    }
    if (!self || self->m_view.currentSession() != s)
        co_return;
    // Ends the warming display, which is why it waits until the draft has had its chance to start.
    s->warm = true;
    self->pushListening(s, std::nullopt);
    // Only a session that asked for a token streams to the cloud; else the
    // frames are dropped so nobody keeps them.
    if (s->tokenTask.isValid() && self->m_deps.cloud)
        self->m_deps.cloud->start(s, std::move(cloudFrames));
    else
        cloudFrames.cancel();
}

QCoro::Task<> DictationListening::readLevels(QPointer<DictationListening> self, SessionPtr s, CancelToken token)
{
    if (!self || (!self->m_deps.microphone && !self->m_deps.levels))
        co_return;
    Stream<double> levels = self->m_deps.levels ? self->m_deps.levels->levels()
                                                : self->m_deps.microphone->levelStream();
    for (;;) {
        // The loop ends when the stream does, when the stage is gone or when the session stops
        // listening, whichever is seen first.
        const std::optional<double> level = co_await levels.next(token);
        if (!level || !self || !self->listens(s))
            co_return;
        if (*level > speechLevel) {
            s->lastSpeechAt = self->m_deps.clock->now();
            s->spoke = true;
        }
        self->pushListening(s, *level);
        self->m_deps.widget->emitEvent(WidgetEvent::LevelTick{});
    }
}

QCoro::Task<> DictationListening::readLiveWords(QPointer<DictationListening> self, SessionPtr s, CancelToken token)
{
    if (!self || !self->m_deps.draft)
        co_return;
    Stream<QString> live = self->m_deps.draft->volatileText();
    for (;;) {
        const std::optional<QString> text = co_await live.next(token);
        if (!text || !self || !self->listens(s))
            co_return;
        // Must compare before liveText is overwritten. Only changed text counts as speech, so a
        // draft that repeats the same words does not hold off the silence end, while new words do
        // even at a low level.
        if (*text != s->liveText) {
            s->lastSpeechAt = self->m_deps.clock->now();
            s->spoke = true;
        }
        s->liveText = *text;
        self->noteCommand(*s, *text);
        self->pushListening(s, std::nullopt);
    }
}

void DictationListening::pushListening(const SessionPtr &s, std::optional<double> level)
{
    if (!s || !listens(s))
        return;
    ListeningInfo info;
    // A caller without a level, such as the live-words reader, keeps the meter where it is instead
    // of dropping it to the default.
    if (level)
        info.level = *level;
    else if (const auto *shown = m_deps.widget->state().as<WidgetState::Listening>())
        info.level = shown->info.level;
    info.app = s->target ? s->target->app : AppInfo{};
    info.locked = s->locked;
    info.clockMs = s->elapsedMs(m_deps.clock->now());
    info.language = m_deps.settings->language();
    info.captures = s->captures.size();
    info.liveText = s->liveText;
    info.mode = s->mode.isFallback ? std::nullopt : std::optional<QString>(s->mode.label);
    info.lastCommand = s->lastCommand;
    // Without a microphone nothing would ever warm up, so the HUD must not show it as pending.
    info.warming = !s->warm && m_deps.microphone != nullptr;
    m_deps.widget->set(WidgetState::Listening{info});
}

std::optional<QString> DictationListening::endingCommand(const QString &text, const QList<CommandPhrase> &commands)
{
    static const QRegularExpression tail(QStringLiteral("[\\s\\p{P}]+$"));
    const QString said = text.toLower().remove(tail);
    std::optional<QString> best;
    for (const CommandPhrase &c : commands) {
        // An empty phrase has to be skipped because every text ends with it.
        if (c.kind != QLatin1String("command") || c.phrase.trimmed().isEmpty())
            continue;
        const QString phrase = c.phrase.trimmed().toLower();
        if (!said.endsWith(phrase))
            continue;
        // The character before the match decides whether it is a whole word. For "new line",
        // "Write this, new line." is cut to 20 characters, at is 12 and a space precedes it, so it
        // matches; in "renew line" at is 2 and an "e" precedes it, so it does not.
        const qsizetype at = said.size() - phrase.size();
        if (at > 0 && said.at(at - 1).isLetterOrNumber())
            continue; // not a whole word
        // The longest phrase wins, so "new line" beats "line" in any order of the list; among
        // equal lengths the first stays. The dictionary's own spelling is returned, not the
        // lowercased one.
        if (!best || c.phrase.size() > best->size())
            best = c.phrase;
    }
    return best;
}

void DictationListening::noteCommand(SessionRecord &s, const QString &text)
{
    if (!s.mode.rules.commands)
        return;
    const auto matched = endingCommand(text, m_deps.dictionary->commands());
    // No match leaves the last command in place, so it stays on the HUD while the speaker goes on.
    if (!matched || matched == s.lastCommand)
        return;
    s.lastCommand = matched;
}

void DictationListening::hear(const QString &text, SessionRecord &s)
{
    // Overwrites the earlier answer even with none, so a language from a previous hearing does not
    // linger.
    s.heard = m_deps.languages ? LanguageDetector::language(text, *m_deps.languages) : std::nullopt;
    if (s.heard)
        m_log.append(sessionLine(s.clientKey, QStringLiteral("heard ") + *s.heard));
}

// -- hands-free

void DictationListening::watchHandsFree(const SessionPtr &s)
{
    s->tasks.push_back(Velto::start(
        [self = QPointer<DictationListening>(this), s](CancelToken token) { return runHandsFree(self, s, token); }));
}

QCoro::Task<> DictationListening::runHandsFree(QPointer<DictationListening> self, SessionPtr s, CancelToken token)
{
    // Kept apart from self because the stage may be deleted during the sleep.
    Platform::Clock *clock = self ? self->m_deps.clock : nullptr;
    while (clock && !token.isCancelled()) {
        try {
            co_await clock->sleep(handsFreePoll, token);
        } catch (const Cancelled &) {
            // Checked below like any other wake-up.
        }
        // Locked is read again on each wake-up, so a session that is no longer hands-free loses
        // its watch.
        if (!self || !self->listens(s) || !s->locked)
            co_return;
        const QDateTime now = clock->now();
        const bool atLimit = s->elapsedMs(now) > handsFreeLimitMs;
        // Silence counts only after some speech; a session in which nobody spoke runs to the
        // limit. With speech last at 5000 ms, a poll at 6100 sees exactly 1100 and goes on, and
        // the one at 6250 ends it.
        const bool silent = s->spoke && s->lastSpeechAt && s->lastSpeechAt->msecsTo(now) > handsFreeSilenceMs;
        if (atLimit || silent) {
            emit self->handsFreeEnded(s);
            co_return;
        }
    }
}

// -- circles while listening

bool DictationListening::screenCaptureAllowed() const
{
    return m_deps.grabber && m_deps.grabber->preflight();
}

void DictationListening::startTrail(const SessionPtr &s)
{
    if (!m_deps.circles)
        return;
    // The callback is kept by the circle service, so it holds the session weakly and does not keep
    // a finished one alive.
    m_deps.circles->startTrail([self = QPointer<DictationListening>(this),
                                weak = std::weak_ptr<SessionRecord>(s)](const Circle::CircleHit &hit, int number) {
        if (auto s = weak.lock(); s && self)
            self->circleHit(s, hit, number);
    });
}

void DictationListening::stopTrail()
{
    if (m_deps.circles)
        m_deps.circles->stopTrail();
}

void DictationListening::circleHit(const SessionPtr &s, const Circle::CircleHit &hit, int number)
{
    if (!listens(s))
        return;
    const QDateTime now = m_deps.clock->now();
    // Made on the first circle and shared by the later ones, so a session without circles leaves
    // no folder.
    if (!s->folder) {
        s->folder = shotFolder(m_deps.files.root(), now.toMSecsSinceEpoch(), s->clientKey);
        QDir().mkpath(*s->folder);
    }
    const qint64 elapsed = s->elapsedMs(now);
    // The text length and the time are taken now, not when the picture is ready, because they mark
    // the word the circle was drawn on. -1 means no words had come yet.
    const qint64 chars = s->liveText.isEmpty() ? -1 : s->liveText.size();
    if (!screenCaptureAllowed())
        s->captureDenied = true;
    // Raised before the shot starts and lowered at the end of takeShot(); the pictures stage waits
    // for it to reach zero.
    ++s->shots;
    spawn(takeShot(QPointer<DictationListening>(this), s, hit, number, *s->folder, elapsed, chars));
}

QCoro::Task<> DictationListening::takeShot(QPointer<DictationListening> self, SessionPtr s, Circle::CircleHit hit,
                                           int number, QString folder, qint64 elapsedMs, qint64 partialChars)
{
    std::optional<QString> file;
    if (self && self->m_deps.circles) {
        auto capturing = self->m_deps.circles->capture(hit, number, folder);
        file = co_await std::move(capturing);
    }
    // A picture that arrives after its session was replaced is not recorded, but the count below
    // still goes down.
    if (file && self && self->m_view.currentSession() == s) {
        CaptureRecord record;
        record.index = number;
        record.elapsedMs = elapsedMs;
        record.file = QUrl::fromLocalFile(*file);
        record.partialChars = partialChars;
        record.rect = hit.bbox;
        // Appended as shots finish, which need not be the order they were drawn in; the index
        // keeps the circle's number. It comes before the count drops, so whoever waits for zero
        // finds the record.
        s->captures.append(record);
        const QImage picture(*file);
        self->m_deps.widget->setCaptureThumb(picture.isNull() ? std::nullopt : std::optional<QImage>(picture));
        self->m_deps.widget->emitEvent(WidgetEvent::Capture{qint64(s->captures.size())});
        self->pushListening(s, std::nullopt);
    }
    --s->shots;
}

} // namespace Velto

#include "moc_DictationListening.cpp"
