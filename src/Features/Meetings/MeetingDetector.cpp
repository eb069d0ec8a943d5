#include "Features/Meetings/MeetingDetector.h"

#include "Auth/SessionStore.h"
#include "Features/Capture/MeetingLog.h"
#include "Features/Meetings/MeetingSenses.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Clock.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <unistd.h>

namespace Velto {

namespace {

/// The capture store as the detector uses it.
class StoreCapture final : public MeetingCapture {
public:
    explicit StoreCapture(CaptureStore *store) : m_store(store) {}
    bool active() const override { return m_store && m_store->active(); }
    QString error() const override { return m_store ? m_store->error() : QString(); }
    std::optional<CaptureStore::CallEnded> callEnded() const override
    {
        return m_store ? m_store->callEnded() : std::nullopt;
    }
    void setCallEnded(std::optional<CaptureStore::CallEnded> notice) override
    {
        if (m_store)
            m_store->setCallEnded(notice);
    }
    QCoro::Task<> start(QString title, std::optional<MeetingPlatform> platform, std::optional<QString> appId) override
    {
        QPointer<CaptureStore> store(m_store);
        if (store)
            co_await store->start(std::move(title), platform, std::move(appId));
    }
    QCoro::Task<> stop(CaptureStore::StopReason reason) override
    {
        QPointer<CaptureStore> store(m_store);
        if (store)
            co_await store->stop(reason);
    }
    void setOnKeepRecording(std::function<void()> callback) override
    {
        if (m_store)
            m_store->onKeepRecording = std::move(callback);
    }

private:
    QPointer<CaptureStore> m_store;
};

QCoro::Task<> recordTask(QPointer<MeetingDetector> self, MeetingCapture *capture, MeetingCandidate candidate,
                         bool asked, std::function<void(bool, const MeetingCandidate &, bool)> done)
{
    const QString title = candidate.id.startsWith(QLatin1String("test:")) ? QString::fromLatin1("Test call")
                                                                          : candidate.recordingTitle();
    co_await capture->start(title, candidate.platform, candidate.sourceAppId);
    if (!self)
        co_return;
    done(capture->active(), candidate, asked);
}

QCoro::Task<> stopTask(MeetingCapture *capture, CaptureStore::StopReason reason)
{
    co_await capture->stop(reason);
}

} // namespace

Hooks MeetingDetector::Deps::hooks() const
{
    return {
        VELTO_HOOK(*this, clock),
        VELTO_HOOK(*this, log),
        VELTO_HOOK(*this, senses),
        VELTO_HOOK(*this, prompt.clock),
        VELTO_HOOK(*this, prompt.screens),
        VELTO_HOOK(*this, prompt.ticker),
        VELTO_HOOK(*this, prompt.panels),
        VELTO_HOOK(*this, prompt.engine),
        VELTO_HOOK(*this, prompt.icons),
        VELTO_HOOK(*this, prompt.systemAudioDenied),
        VELTO_HOOK(*this, prompt.hiddenInShares),
    };
}

Hooks MeetingDetector::Inputs::hooks() const
{
    return {
        VELTO_HOOK(*this, signedIn),
        VELTO_HOOK(*this, settings),
        VELTO_HOOK(*this, capture),
    };
}

Hooks MeetingDetector::hooks() const
{
    return prefixed(QStringLiteral("Deps"), m_deps.hooks()) + prefixed(QStringLiteral("Inputs"), m_inputs.hooks());
}

MeetingDetector::MeetingDetector(Deps deps, QObject *parent) : QObject(parent), m_deps(std::move(deps))
{
    m_accessibilityOn = m_deps.senses && m_deps.senses->accessibilityOn();
    m_prompt = std::make_unique<CallPromptController>(m_deps.prompt);
    m_worker = std::make_unique<QThreadPool>();
    m_worker->setMaxThreadCount(1);
    m_worker->setExpiryTimeout(-1);
}

MeetingDetector::MeetingDetector(Deps deps, Settings *settings, SessionStore *session, CaptureStore *capture,
                                 QObject *parent)
    : MeetingDetector(std::move(deps), parent)
{
    bind(settings, session, capture);
}

MeetingDetector::~MeetingDetector() = default;

QString MeetingDetector::name(Watch watch)
{
    switch (watch) {
    case Watch::watching: return QStringLiteral("watching");
    case Watch::off: return QStringLiteral("off");
    case Watch::signedOut: return QStringLiteral("signedOut");
    case Watch::noMicrophone: return QStringLiteral("noMicrophone");
    }
    return {};
}

void MeetingDetector::bind(Settings *settings, SessionStore *session, CaptureStore *capture)
{
    m_ownCapture = std::make_unique<StoreCapture>(capture);
    Inputs inputs;
    if (session) {
        QPointer<SessionStore> s(session);
        inputs.signedIn = [s] { return s && s->state() == SessionStore::State::SignedIn; };
    }
    if (settings) {
        QPointer<Settings> s(settings);
        inputs.settings = [s] {
            return s ? CallSettings{s->noticeCalls(), s->recordWithoutAsking(), s->stopWhenCallEnds()} : CallSettings{};
        };
    }
    inputs.capture = capture ? m_ownCapture.get() : nullptr;
    bind(std::move(inputs));
}

void MeetingDetector::bind(Inputs inputs)
{
    m_inputs = std::move(inputs);
    QPointer<MeetingDetector> self(this);
    m_prompt->onRecord = [self](const MeetingCandidate &c) {
        if (self)
            self->record(c, true);
    };
    m_prompt->onDismiss = [self](const MeetingCandidate &c) {
        if (self)
            self->dismiss(c);
    };
    m_prompt->onTimeout = [self](const MeetingCandidate &c) {
        if (self)
            self->timedOut(c);
    };
    m_prompt->onStop = [self](const MeetingCandidate &c) {
        if (self)
            self->stopAutoRecording(c);
    };
    if (m_inputs.capture) {
        m_inputs.capture->setOnKeepRecording([self] {
            if (self)
                self->kept();
        });
    }
}

double MeetingDetector::now() const
{
    return m_deps.clock ? double(m_deps.clock->uptimeMs()) / 1000.0 : 0.0;
}

void MeetingDetector::write(const QString &line)
{
    if (m_deps.log)
        m_deps.log->write(line);
}

void MeetingDetector::start()
{
    if (m_loop.isSet() || !m_deps.clock)
        return;
    const bool mic = m_deps.senses && m_deps.senses->micAllowed();
    const bool accessibility = m_deps.senses && m_deps.senses->accessibilityOn();
    write(QStringLiteral("launch: mic=") + (mic ? QStringLiteral("allowed") : QStringLiteral("not allowed"))
          + QStringLiteral(" accessibility=") + (accessibility ? QStringLiteral("yes") : QStringLiteral("no"))
          + QStringLiteral(" pid=") + QString::number(getpid()));
    QPointer<MeetingDetector> self(this);
    Platform::Clock *clock = m_deps.clock;
    m_loop = Velto::start([self, clock](CancelToken token) -> QCoro::Task<> {
        while (!token.isCancelled()) {
            if (self)
                co_await self->tick();
            try {
                co_await clock->sleep(std::chrono::seconds(1), token);
            } catch (const Cancelled &) {
            }
        }
    });
}

QCoro::Task<> MeetingDetector::tick()
{
    // The coroutine only waits; the work before and after is plain code.
    QPointer<MeetingDetector> self(this);
    std::optional<SenseRequest> request = beginTick();
    if (!request)
        co_return;
    // A reading that waits on nothing is taken here: handing it to the
    // worker would wake two threads more each second for nothing.
    if (m_deps.senses) {
        const auto &r = *request;
        if (auto quick = m_deps.senses->snapshotAtHand(r.running.apps, r.running.front, r.probe, r.now)) {
            finishTick(*quick, r.now);
            co_return;
        }
    }
    QFuture<MeetingSnapshot> reading = sense(m_deps.senses, *request);
    const MeetingSnapshot snapshot = co_await reading;
    if (!self)
        co_return;
    finishTick(snapshot, request->now);
}

QFuture<MeetingSnapshot> MeetingDetector::sense(MeetingSenses *senses, const SenseRequest &request)
{
    if (!senses) {
        MeetingSnapshot empty;
        empty.now = request.now;
        return QtFuture::makeReadyFuture(empty);
    }
    // Sensing blocks on the sound server and the accessibility bus: off the
    // main thread, which stays free meanwhile.
    return QtConcurrent::run(m_worker.get(), [senses, request] {
        return senses->snapshot(request.running.apps, request.running.front, request.probe, request.now);
    });
}

std::optional<MeetingDetector::SenseRequest> MeetingDetector::beginTick()
{
    MeetingCapture *capture = m_inputs.capture;
    if (!m_inputs.signedIn || !m_inputs.settings || !capture)
        return std::nullopt;
    const double t = now();
    setAccessibilityOn(m_deps.senses && m_deps.senses->accessibilityOn());

    const bool signedIn = m_inputs.signedIn();
    const CallSettings settings = m_inputs.settings();
    const bool mic = m_deps.senses && m_deps.senses->micAllowed();
    const Watch next = !signedIn               ? Watch::signedOut
                       : !settings.noticeCalls ? Watch::off
                       : !mic                  ? Watch::noMicrophone
                                               : Watch::watching;
    if (next != m_watch) {
        write(QStringLiteral("watch: ") + name(next));
        setWatch(next);
    }

    if (!signedIn || !settings.noticeCalls) {
        m_resolver.micHeldSince.clear();
        m_resolver.sessions.clear();
        m_resolver.lastMicInCall.clear();
        m_tracker.sessions.clear();
        if (m_prompt->visible()) {
            m_prompt->hide();
            m_policy.visibleID.reset();
        }
        setCall(std::nullopt);
        setOffer(std::nullopt);
        syncRecording(std::nullopt, nullptr, false, t);
        ++m_ticks;
        emit ticked();
        return std::nullopt;
    }

    SenseRequest request;
    request.now = t;
    if (m_deps.senses)
        request.running = m_deps.senses->runningApps();
    const auto &apps = request.running.apps;
    const bool browserRunning = std::any_of(apps.cbegin(), apps.cend(), [](const SensedApp &a) {
        return MeetingCatalog::browserName(a.appId).has_value();
    });
    const auto &front = request.running.front;
    const bool frontBrowser = front && MeetingCatalog::browserName(*front).has_value();
    const bool fast = m_call || m_recordingCall || frontBrowser;
    request.probe = browserRunning && m_accessibilityOn && t - m_lastProbeAt >= (fast ? 0.9 : 2.9);
    if (request.probe)
        m_lastProbeAt = t;
    return request;
}

void MeetingDetector::finishTick(const MeetingSnapshot &snapshot, double t)
{
    MeetingCapture *capture = m_inputs.capture;
    if (!capture || !m_inputs.settings)
        return;
    logSensed(snapshot, t);
    const auto resolved = m_resolver.resolve(snapshot);
    const auto candidate = m_tracker.stabilize(resolved, snapshot);
    syncRecording(candidate, &snapshot, m_inputs.settings().stopWhenCallEnds, t);
    const bool recording = capture->active();
    const auto decision = m_policy.evaluate(candidate, true, recording, t);
    setCall(decision.offerable() || recording ? candidate : std::nullopt);
    setOffer(decision.offerable() && !recording ? candidate : std::nullopt);
    logDecision(candidate, decision);

    switch (decision.action) {
    case CallPromptPolicy::Action::show:
        if (const auto &c = decision.candidate) {
            if (m_inputs.settings().recordWithoutAsking) {
                m_policy.visibleID = c->id;
                m_policy.pendingID.reset();
                m_policy.pendingSince.reset();
                record(*c, false);
            } else if (const auto visible = m_prompt->visible(); visible && CallEndWatch::sameCall(*visible, *c)) {
                m_prompt->model()->setCandidate(*c);
                m_policy.visibleID = c->id;
            } else {
                m_prompt->present(*c, CallPromptModel::Kind::ask, false);
                m_policy.visibleID = c->id;
                write(QStringLiteral("card: shown for ") + describe(*c));
            }
        }
        break;
    case CallPromptPolicy::Action::hide:
        m_prompt->hide();
        m_policy.visibleID.reset();
        break;
    case CallPromptPolicy::Action::none: break;
    }
    ++m_ticks;
    emit ticked();
}

void MeetingDetector::clearWatch()
{
    m_endWatch = CallEndWatch();
}

void MeetingDetector::syncRecording(const std::optional<MeetingCandidate> &candidate, const MeetingSnapshot *snapshot,
                                    bool stops, double t)
{
    MeetingCapture *capture = m_inputs.capture;
    if (!capture)
        return;
    if (!capture->active()) {
        if (!m_wasRecording && !m_recordingCall) {
            m_wasRecording = false;
            return;
        }
        setRecordingCall(std::nullopt);
        clearWatch();
        if (capture->callEnded())
            capture->setCallEnded(std::nullopt);
        m_wasRecording = false;
        return;
    }
    if (!m_recordingCall && candidate && !m_wasRecording) {
        setRecordingCall(*candidate);
        m_endWatch = CallEndWatch::begin(*candidate, t);
        m_policy.recordingStarted(*candidate, t);
        write(QStringLiteral("recording: started by hand during ") + describe(*candidate));
    }
    if (m_endWatch.call) {
        const bool live = snapshot ? CallLiveness::isLive(*m_endWatch.call, *snapshot) : true;
        const auto before = m_endWatch.phase.kind;
        using K = CallEndWatch::Phase::Kind;
        if (m_endWatch.observe(candidate, live, stops && snapshot, t)) {
            const auto phase = m_endWatch.phase;
            switch (phase.kind) {
            case K::ending:
                capture->setCallEnded(CaptureStore::CallEnded::savingIn(phase.seconds));
                if (before == K::on || before == K::ended)
                    write(QStringLiteral("recording: the call ended, saving in ") + QString::number(phase.seconds)
                          + QStringLiteral(" s unless kept"));
                break;
            case K::on:
                if (capture->callEnded())
                    capture->setCallEnded(std::nullopt);
                write(QStringLiteral("recording: the call is back"));
                break;
            case K::ended:
                capture->setCallEnded(CaptureStore::CallEnded::stillRecording());
                if (before == K::on)
                    write(QStringLiteral("recording: the call ended, still recording"));
                break;
            case K::stop:
                write(QStringLiteral("recording: the call ended, saving"));
                spawn(stopTask(capture, CaptureStore::StopReason::callEnded));
                break;
            }
        }
    }
    m_wasRecording = true;
}

void MeetingDetector::record(const MeetingCandidate &candidate, bool asked)
{
    MeetingCapture *capture = m_inputs.capture;
    if (!capture || capture->active())
        return;
    const double t = now();
    if (asked)
        m_prompt->hide();
    m_policy.recordingStarted(candidate, t);
    setRecordingCall(candidate);
    m_endWatch = CallEndWatch::begin(candidate, t);
    setOffer(std::nullopt);
    write(QStringLiteral("recording: ")
          + (asked ? QStringLiteral("Record pressed") : QStringLiteral("started without asking"))
          + QStringLiteral(" for ") + describe(candidate));
    QPointer<MeetingDetector> self(this);
    spawn(recordTask(self, capture, candidate, asked, [self](bool started, const MeetingCandidate &c, bool asked) {
        if (!self)
            return;
        MeetingCapture *capture = self->m_inputs.capture;
        self->m_wasRecording = started;
        if (started) {
            if (!asked)
                self->m_prompt->present(c, CallPromptModel::Kind::started, false);
            return;
        }
        self->setRecordingCall(std::nullopt);
        self->clearWatch();
        self->m_policy.dismissedCall(c, self->now());
        const QString error = capture && !capture->error().isEmpty() ? capture->error() : QStringLiteral("unknown");
        self->write(QStringLiteral("recording: did not start (") + error + QStringLiteral(")"));
    }));
}

void MeetingDetector::dismiss(const MeetingCandidate &candidate)
{
    m_prompt->hide();
    m_policy.dismissedCall(candidate, now());
    write(QStringLiteral("card: not now for ") + describe(candidate));
}

void MeetingDetector::timedOut(const MeetingCandidate &candidate)
{
    m_prompt->hide();
    m_policy.timedOutCall(candidate, now());
    write(QStringLiteral("card: timed out for ") + describe(candidate) + QStringLiteral("; the offer stays on Home"));
}

void MeetingDetector::stopAutoRecording(const MeetingCandidate &)
{
    m_prompt->hide();
    write(QStringLiteral("recording: stopped from the confirmation"));
    if (MeetingCapture *capture = m_inputs.capture)
        spawn(stopTask(capture, CaptureStore::StopReason::you));
}

void MeetingDetector::kept()
{
    m_endWatch.kept = true;
    if (m_endWatch.phase.kind != CallEndWatch::Phase::Kind::on)
        m_endWatch.phase = CallEndWatch::Phase::ended();
    write(QStringLiteral("recording: kept after the call ended"));
}

void MeetingDetector::showTestPrompt()
{
    const double t = now();
    MeetingCandidate c;
    c.id = QStringLiteral("test:prompt:") + QString::number(qint64(t));
    c.platform = MeetingPlatform::whatsApp;
    c.appName = QStringLiteral("WhatsApp");
    c.evidence = {MeetingEvidence::twoWayAudio};
    c.startedAt = t;
    c.sourceAppId = QStringLiteral("net.whatsapp.WhatsApp");
    c.suppressionID = c.id;
    m_prompt->present(c, CallPromptModel::Kind::ask, true);
    write(QStringLiteral("card: test card shown"));
}

QString MeetingDetector::statusLine(const QString &clock, bool paused) const
{
    static const QString dot = QStringLiteral(" \u00B7 ");
    if (m_inputs.capture && m_inputs.capture->active()) {
        if (m_recordingCall) {
            return paused ? QStringLiteral("Paused: ") + m_recordingCall->possessive() + dot + clock
                          : QStringLiteral("Recording ") + m_recordingCall->possessive() + dot + clock;
        }
        return paused ? QStringLiteral("Recording paused") + dot + clock : QStringLiteral("Recording") + dot + clock;
    }
    switch (m_watch) {
    case Watch::signedOut: return QStringLiteral("Not signed in");
    case Watch::noMicrophone: return QStringLiteral("Not watching: microphone not allowed");
    case Watch::off: return QStringLiteral("Not watching for calls");
    case Watch::watching: return m_call ? m_call->detectedTitle() : QStringLiteral("Watching for calls");
    }
    return {};
}

void MeetingDetector::logSensed(const MeetingSnapshot &snapshot, double t)
{
    const QString line = describe(snapshot);
    const double since = t - m_lastSensedAt;
    if ((line != m_lastSensed && since >= 5) || since >= 60) {
        write(QStringLiteral("sensed: ") + line);
        m_lastSensed = line;
        m_lastSensedAt = t;
    }
}

void MeetingDetector::logDecision(const std::optional<MeetingCandidate> &candidate,
                                  const CallPromptPolicy::Decision &decision)
{
    const QString action = CallPromptPolicy::name(decision.action);
    const QString reason = CallPromptPolicy::name(decision.reason);
    const QString key = (candidate ? candidate->id : QStringLiteral("-")) + u' ' + action + u' ' + reason;
    if (key == m_lastLogged)
        return;
    m_lastLogged = key;
    write(QStringLiteral("call: ") + describe(candidate) + QStringLiteral(" \u2192 ") + action + QStringLiteral(" (")
          + reason + u')');
}

void MeetingDetector::setWatch(Watch watch)
{
    if (m_watch == watch)
        return;
    m_watch = watch;
    emit watchChanged();
}

void MeetingDetector::setAccessibilityOn(bool on)
{
    if (m_accessibilityOn == on)
        return;
    m_accessibilityOn = on;
    emit accessibilityOnChanged();
}

void MeetingDetector::setCall(std::optional<MeetingCandidate> call)
{
    if (m_call == call)
        return;
    m_call = std::move(call);
    emit callChanged();
}

void MeetingDetector::setOffer(std::optional<MeetingCandidate> offer)
{
    if (m_offer == offer)
        return;
    m_offer = std::move(offer);
    emit offerChanged();
}

void MeetingDetector::setRecordingCall(std::optional<MeetingCandidate> call)
{
    if (m_recordingCall == call)
        return;
    m_recordingCall = std::move(call);
    emit recordingCallChanged();
}

} // namespace Velto

#include "moc_MeetingDetector.cpp"
