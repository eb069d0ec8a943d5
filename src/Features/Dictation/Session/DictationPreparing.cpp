/*
 * Runs the work of a press as separate tasks that write into one shared session record: target,
 * mode, surface, input device, timings and a token future. Signals report how the focus read and
 * the warm-up ended. The tasks hold the stage through a QPointer and test it again after a wait,
 * because the stage can be destroyed while they are suspended. The token cache belongs to the
 * stage rather than to a session: refillToken fills it ahead of a press and takeToken empties it
 * when one needs a token.
 */
#include "Features/Dictation/Session/DictationPreparing.h"
#include "Features/Dictation/Session/StageText.h"

#include "Features/Dictation/Focus/FocusProbe.h"
#include "Features/Dictation/Focus/ScreenContext.h"
#include "Features/Dictation/Focus/SurfaceChoice.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Mic/DictationMic.h"
#include "Features/Dictation/Records/DictationDictionary.h"
#include "Features/Dictation/Session/DictationArming.h"
#include "Features/Dictation/Session/SessionOwner.h"
#include "Features/Dictation/Session/SessionRecord.h"
#include "Features/Dictation/Session/SpeechEndpoints.h"
#include "Features/Dictation/Speech/LocalDraft.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Clock.h"

namespace Velto {

namespace {

using namespace StageText;

// Log lines and texts are built here, outside the coroutines (GCC 12 and
// QStringLiteral inside coroutine bodies do not mix).
QString outputRuleLine(const QString &ck, const QString &rule)
{
    return QStringLiteral("session ") + ck + QStringLiteral(" output rule ") + rule;
}

QString tokenReadyLine(qint64 expiresIn)
{
    return QStringLiteral("token ready for the next press, good for %1s").arg(expiresIn);
}

/// A fresh speech token; none when the request failed. The error is not
/// logged (it may quote the answer, which holds the token): a press without
/// one goes on as the stream start decides, and a refill tries again at the
/// next arming, activation or session.
QCoro::Task<std::optional<SttToken>> fetchSttToken(APIClient api, CancelToken token)
{
    try {
        auto request = api.send(SpeechEndpoints::sttToken(), token);
        co_return co_await std::move(request);
    } catch (const Cancelled &) {
        // Cancellation is passed on instead of becoming an empty answer, so the calling coroutine
        // stops here rather than going on as if the request had failed.
        throw;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

} // namespace

Hooks DictationPreparing::Deps::hooks() const
{
    return {VELTO_HOOK(*this, focus), VELTO_HOOK(*this, outputRule)};
}

DictationPreparing::DictationPreparing(Deps deps, const SessionView &view, const SessionRules &rules, DictationLog &log,
                                       QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_view(view), m_rules(rules), m_log(log)
{
    // These four are used without a null test. The microphone, draft, focus reader, probe and
    // output rule are each tested before use and may be null.
    Q_ASSERT(m_deps.clock && m_deps.settings && m_deps.dictionary && m_deps.arming);
}

DictationPreparing::~DictationPreparing() = default;

// GCC 12 inlines the guard's weak reference count into these short-lived
// lambdas and then believes the count is read after it was freed; the
// tasks own copies of their lambdas (Velto::start), so nothing is.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
void DictationPreparing::begin(const SessionPtr &s)
{
    // The tasks capture the guard instead of `this`, and the session by shared pointer, so either
    // may be let go elsewhere while they run. The cloud pass is asked once, here: a draft reason
    // found later does not start a token for this press.
    const QPointer<DictationPreparing> self(this);
    s->tasks.push_back(Velto::start([self, s](CancelToken) { return focusRead(self, s); }));
    s->tasks.push_back(Velto::start([self, s](CancelToken) { return warmMic(self, s); }));
    s->tasks.push_back(Velto::start([self](CancelToken) { return readyDraft(self); }));
    if (m_rules.cloudPass())
        provideToken(s);
}
#pragma GCC diagnostic pop

QCoro::Task<> DictationPreparing::readyDraft(QPointer<DictationPreparing> self)
{
    if (self)
        co_await self->prepareDraft();
}

// -- the focused field

QCoro::Task<FocusTarget> DictationPreparing::readFocus() const
{
    if (m_deps.focus) {
        auto reading = m_deps.focus->read();
        co_return co_await std::move(reading);
    }
    if (m_deps.probe) {
        auto reading = m_deps.probe->read();
        co_return co_await std::move(reading);
    }
    // With no reader at all the target is empty, and focusRead still picks a mode and a surface
    // from it.
    co_return FocusTarget{};
}

QCoro::Task<> DictationPreparing::focusRead(QPointer<DictationPreparing> self, SessionPtr s)
{
    if (!self)
        co_return;
    auto reading = self->readFocus();
    const FocusTarget target = co_await std::move(reading);
    if (!self || self->m_view.currentSession() != s)
        co_return; // a newer press replaced the session
    s->target = target;
    if (self->m_deps.outputRule) {
        s->output = self->m_deps.outputRule->pick(target);
        if (s->output && s->output->rule)
            self->m_log.append(outputRuleLine(s->clientKey, *s->output->rule));
    }
    // An empty id becomes no id, so mode selection sees an absent app and not one with a blank
    // name.
    const std::optional<QString> appId = target.app.appId.isEmpty() ? std::nullopt
                                                                    : std::optional<QString>(target.app.appId);
    s->mode = DictationModes::select(appId, DictationModes::merged(self->m_deps.dictionary->cache().modes));
    s->surface = Surfaces::surfaceOf(target);
    // A secure field contributes no terms, and targetRead is not emitted for it. This branch comes
    // before the concluded test, so secureTarget goes out for a concluded session too, as long as
    // it is still the current one.
    if (target.secure) {
        s->screenTerms.clear();
        emit self->secureTarget(s);
        co_return;
    }
    // The role is checked separately from the secure flag: a field with the secure role but no
    // flag gives no terms, yet still counts as read.
    s->screenTerms = target.role == secureRole() ? QStringList()
                                                 : ScreenContext::terms(target.before, target.windowTitle, 100);
    // A read that comes back after the session ended shows nothing.
    if (s->concluded)
        co_return;
    emit self->targetRead(s);
}

// -- the microphone's warm-up

QCoro::Task<> DictationPreparing::warmMic(QPointer<DictationPreparing> self, SessionPtr s)
{
    if (!self || !self->m_deps.microphone)
        co_return;
    DictationMic *mic = self->m_deps.microphone;
    // Milliseconds since the key went down: a press at 1000 ms handled at 1040 ms gives 40.
    const int pressAgo = int(s->downAt.msecsTo(self->m_deps.clock->now()));
    bool failed = false;
    try {
        auto warming = mic->warm(pressAgo);
        const int took = co_await std::move(warming);
        s->timings.warm = took;
        s->input = mic->device();
    } catch (const Cancelled &) {
        // A cancelled warm-up is not a microphone failure, so it must not reach the handler below
        // and raise micFailed.
        throw;
    } catch (const std::exception &) {
        failed = true;
    }
    // A failure is announced only for the live session; one that arrives after a newer press or
    // after the end stays silent.
    if (failed && self && self->m_view.currentSession() == s && !s->concluded)
        emit self->micFailed(s);
}

// -- the speech token

void DictationPreparing::provideToken(const SessionPtr &s)
{
    // The session gets its future before the token is known, so a waiter treats a held token and a
    // fetched one alike. A QPromise cannot be copied, hence the shared pointer between this
    // method, the lambda and the coroutine.
    auto promise = std::make_shared<QPromise<std::optional<SttTokenCache::Held>>>();
    promise->start();
    s->tokenTask = promise->future();
    // A held token answers the future at once with a wait of 0. No token request goes out on this
    // path, so the connection is warmed explicitly.
    if (auto held = takeToken()) {
        s->timings.token = 0;
        promise->addResult(held);
        promise->finish();
        m_deps.arming->warmTheConnection(s->clientKey);
        return;
    }
    s->tokenRequest = Velto::start([self = QPointer<DictationPreparing>(this), s, api = m_deps.api,
                                    promise](CancelToken token) { return requestToken(self, s, api, promise, token); });
}

QCoro::Task<> DictationPreparing::requestToken(QPointer<DictationPreparing> self, SessionPtr s, APIClient api,
                                               std::shared_ptr<QPromise<std::optional<SttTokenCache::Held>>> promise,
                                               CancelToken token)
{
    // Whatever happens, the task gives an answer: nothing, unless a token came.
    struct Settle {
        // The destructor runs on each way out of the coroutine, including a thrown Cancelled, and
        // so finishes the promise with whatever `held` contains then. Without it, an early return
        // would leave tokenTask without a result to read.
        std::shared_ptr<QPromise<std::optional<SttTokenCache::Held>>> promise;
        std::optional<SttTokenCache::Held> held;
        ~Settle()
        {
            promise->addResult(held);
            promise->finish();
        }
    } settle{promise, std::nullopt};
    if (!self)
        co_return;
    auto fetching = fetchSttToken(api, token);
    const std::optional<SttToken> answer = co_await std::move(fetching);
    if (!self || !answer)
        co_return;
    Platform::Clock *clock = self->m_deps.clock;
    self->m_deps.dictionary->update(*answer, clock->now());
    s->timings.token = s->downAt.msecsTo(clock->now());
    // Expiry is counted on the uptime clock, the same one the cache is queried with, not on now().
    // At uptime 10000 with expiresIn 60 the token ends at 70000; a negative expiresIn is raised to
    // 0, which makes it end at 10000.
    const qint64 nowMs = clock->uptimeMs();
    settle.held = SttTokenCache::Held{answer->token, answer->onDeviceOnly, nowMs,
                                      nowMs + std::max<qint64>(answer->expiresIn, 0) * 1000};
}

void DictationPreparing::refillToken()
{
    // Nothing is fetched while disarmed, or when the words would not take the cloud pass and the
    // token would go unused.
    if (!m_deps.arming->armed() || m_refilling || !m_rules.signedIn() || m_deps.dictionary->cache().onDeviceOnly
        || !m_rules.cloudPass() || !m_tokenCache.needsRefill(m_deps.clock->uptimeMs()))
        return;
    m_refilling = true;
    // The number tells a stale run from the current one. If refill 1 is out, dropToken moves the
    // count to 2 and the next refill takes 3; should run 1 still come back, it sees 1 against 3
    // and touches neither the cache nor the flag of run 3.
    const quint64 generation = ++m_refillGeneration;
    m_refill = Velto::start([self = QPointer<DictationPreparing>(this), api = m_deps.api,
                             generation](CancelToken token) { return runRefill(self, api, generation, token); });
}

QCoro::Task<> DictationPreparing::runRefill(QPointer<DictationPreparing> self, APIClient api, quint64 generation,
                                            CancelToken token)
{
    auto fetching = fetchSttToken(api, token);
    const std::optional<SttToken> answer = co_await std::move(fetching);
    if (!self || self->m_refillGeneration != generation)
        co_return;
    if (answer) {
        self->m_deps.dictionary->update(*answer, self->m_deps.clock->now());
        // The dictionary takes in the answer either way, but an account limited to on-device work
        // gets no token kept.
        if (!answer->onDeviceOnly) {
            SttTokenCache cache = self->m_tokenCache;
            if (cache.store(*answer, self->m_deps.clock->uptimeMs()))
                self->setTokenCache(cache);
            self->m_log.append(tokenReadyLine(answer->expiresIn));
        }
    }
    // Reached after a failed fetch as well, so a later call can try again. A cancelled fetch
    // throws past this line.
    self->m_refilling = false;
}

std::optional<SttTokenCache::Held> DictationPreparing::takeToken()
{
    // The cache is changed as a copy and put back through setTokenCache, which emits the change
    // signal only if the contents differ.
    SttTokenCache cache = m_tokenCache;
    auto taken = cache.take(m_deps.clock->uptimeMs());
    setTokenCache(cache);
    return taken;
}

void DictationPreparing::dropToken()
{
    // The flag is cleared here because the cancelled run does not do it, and a set flag would
    // block later refills. Raising the generation shuts out a run that still returns with an
    // answer.
    m_refill.cancel();
    m_refilling = false;
    ++m_refillGeneration;
    setTokenCache({});
}

void DictationPreparing::setTokenCache(SttTokenCache cache)
{
    if (m_tokenCache == cache)
        return;
    m_tokenCache = std::move(cache);
    emit tokenCacheChanged();
}

// -- the on-device draft

QString DictationPreparing::noLocaleSentence(const QString &language, bool legacy)
{
    if (legacy)
        return QStringLiteral("To dictate on this computer, install an on-device speech model for your language "
                              "once. Until then the words come from the cloud.");
    // The language is inserted as passed: "de" gives "No on-device model for de yet."
    return QStringLiteral("No on-device model for %1 yet. Words come from the cloud.").arg(language);
}

QCoro::Task<> DictationPreparing::prepareDraft()
{
    QPointer<DictationPreparing> self(this);
    const QString language = m_deps.settings->language();
    LocalDraft *draft = m_deps.draft;
    std::optional<QString> locale;
    // Without a draft engine the locale stays empty and takes the same path as an unsupported
    // language.
    if (draft) {
        auto ask = draft->supportedLocale(language);
        locale = co_await std::move(ask);
    }
    if (!self)
        co_return;
    if (!locale) {
        self->setDraftUnavailable(noLocaleSentence(language, self->m_deps.legacyDraft));
        co_return;
    }
    // The old reason is cleared before the engine is prepared, so drafts count as possible during
    // that wait.
    self->setDraftUnavailable(std::nullopt);
    // Hints for the recogniser; Moonshine takes none, so on this computer
    // the user's words reach the draft only through the formatter.
    QStringList terms = self->m_deps.dictionary->cache().keyterms;
    terms += self->m_deps.dictionary->cache().learnedTerms;
    auto preparing = draft->prepare(*locale, terms);
    co_await std::move(preparing);
    if (!self)
        co_return;
    // A reason is kept only if the engine is not ready; a ready engine can draft whatever it
    // reports.
    const auto reason = draft->unavailableReason();
    if (reason && !draft->isReady())
        self->setDraftUnavailable(reason);
}

void DictationPreparing::setDraftUnavailable(std::optional<QString> text)
{
    // DictationPolicy::cloudPass reads this value: once it is set, even instant output takes the
    // cloud pass if the cloud is allowed. Setting the same text again emits nothing.
    if (m_draftUnavailable == text)
        return;
    m_draftUnavailable = std::move(text);
    emit draftUnavailableChanged();
}

} // namespace Velto

#include "moc_DictationPreparing.cpp"
