/*
 * Ties the dictation stages together: their signals become changes to the session, the island's
 * widget, the history and the last result. attach() has to run before the rest, since nearly
 * everything reaches through the dependencies and stages it stores. start() then loads the caches,
 * arms the key and sets the start-up sync going, whose answers from the service update the
 * dictionary's switches and the enabled state; stop() ends the arming, the token and the ticking.
 * Work that waits on the network runs in coroutines, which check that the controller still exists
 * before they touch it again.
 */
#include "Features/Dictation/Session/DictationController.h"

#include "Features/Dictation/Session/DictationCloudSeams.h"
#include "Features/Dictation/Format/DictationLearned.h"

#include "Features/Dictation/Circle/CaptureFolders.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Keys/ArmedKey.h"
#include "Features/Dictation/Keys/KeyPicker.h"
#include "Features/Dictation/Keys/KeySensor.h"
#include "Features/Dictation/Mic/DictationMic.h"
#include "Features/Dictation/Records/DictationDictionary.h"
#include "Features/Dictation/Records/DictationHistory.h"
#include "Features/Dictation/Records/DictationTrace.h"
#include "Features/Dictation/Session/SpeechEndpoints.h"
#include "Features/Dictation/Session/DictationTraceHold.h"
#include "Features/Dictation/Session/StageText.h"
#include "Features/Dictation/Speech/LocalDraft.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Clock.h"
#include "Platform/Keys/KeySource.h"
#include "Platform/Screen/ScreenGrabber.h"
#include "Platform/UserDefaults.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFuture>
#include <QtCore/QMetaEnum>
#include <QtCore/QPromise>
#include <QtCore/QSysInfo>
#include <QtCore/QThreadPool>
#include <QtCore/QUuid>
#include <QtGui/QGuiApplication>

namespace Velto {

DictationController::DictationController(Settings *settings, QObject *parent) : QObject(parent), m_settings(settings) {}

DictationStages::Owner DictationController::owner()
{
    // Hands out the gesture machine and this object under three of its interfaces. The stages come
    // back through attach(), which is why the constructor cannot take them.
    return {m_machine, *this, *this, *this};
}

void DictationController::attach(Deps deps, std::unique_ptr<DictationStages> stages)
{
    // Meant to be called once, with stages given; the assert checks this in debug builds only. The
    // dependencies are stored before the follow calls, which already read them.
    Q_ASSERT(!m_stages && stages);
    m_deps = std::move(deps);
    m_stages = std::move(stages);
    followKey();
    followPreparing();
    followRecords();
    // The hint is set before anything is armed, so it is worked out from the key setting, or from
    // the platform's default when there are no settings.
    widget()->setHint(
        armedKeyOf(nullptr, m_settings ? m_settings->dictationKey() : DictationKeys::platformDefault()).hint());
}

DictationController::~DictationController()
{
    // Qt would drop this connection only in the QObject base destructor, after the members are
    // gone. Cutting it here keeps a late activation from reaching them.
    QObject::disconnect(m_activation);
}

void DictationController::followKey()
{
    DictationArming *arming = m_stages->arming.get();
    connect(arming, &DictationArming::armedChanged, this, &DictationController::armedChanged);
    connect(arming, &DictationArming::output, this, &DictationController::run);
    // The registration carries the permissions, so a changed grant is sent to the service again.
    connect(arming, &DictationArming::grantChanged, this, [this] { spawn(registerDevice()); });
    // A new language re-prepares the on-device draft.
    connect(arming, &DictationArming::keySettingChanged, this, [this] { spawn(preparing()->prepareDraft()); });
    // Hands-free ends as a key-up would: a held key starts nothing more.
    connect(listening(), &DictationListening::handsFreeEnded, this, [this] {
        m_machine.phase = GestureMachine::Phase::idle;
        m_machine.prepared = false;
        m_machine.lastShortTapAt.reset();
        finish();
    });
    if (m_deps->draft) {
        connect(m_deps->draft, &LocalDraft::unfinishedChanged, this, [this](int stretches) {
            m_draftUnfinished = stretches;
            showDraftProgress(stretches);
        });
    }
    // These are plain callbacks, not Qt connections, so nothing removes them when the controller
    // goes. The QPointer makes a late click do nothing.
    QPointer<DictationController> me(this);
    widget()->onErrorAction = [me] {
        if (me)
            me->errorAction();
    };
    widget()->onOpenAccessibility = [me] {
        if (me)
            me->openAccessibility();
    };
}

void DictationController::followPreparing()
{
    DictationPreparing *stage = preparing();
    connect(stage, &DictationPreparing::tokenCacheChanged, this, &DictationController::tokenCacheChanged);
    connect(stage, &DictationPreparing::draftUnavailableChanged, this, &DictationController::draftUnavailableChanged);
    // The prepared session shows its target's application; a session
    // that already listens shows it in its listening state.
    connect(stage, &DictationPreparing::targetRead, this, [this](const SessionPtr &s) {
        // Only the current session, still armed and with a target, sets the armed state. Every
        // other case goes to pushListening(), also an armed session for which no target was found.
        if (m_session == s && m_phase == Phase::armed && s->target)
            widget()->set(WidgetState::Armed{s->target->app});
        else
            listening()->pushListening(s, std::nullopt);
    });
    connect(stage, &DictationPreparing::secureTarget, this, [this](const SessionPtr &s) { refuseSecure(s); });
    connect(stage, &DictationPreparing::micFailed, this, [this](const SessionPtr &s) {
        widget()->set(WidgetState::Error{QStringLiteral("The microphone could not start."), std::nullopt});
        conclude(s, false);
    });
}

void DictationController::followRecords()
{
    // A forgotten dictation is no longer the one the island can copy.
    connect(forgetStage(), &DictationForget::forgotten, this, [this](const QString &clientKey) {
        // An empty key matches whatever result is held; a filled one clears it only when it names
        // that same dictation. The signal goes out only when something was really cleared.
        if (m_lastResult && (clientKey.isEmpty() || m_lastResult->clientKey == clientKey)) {
            m_lastResult.reset();
            emit lastResultChanged();
        }
    });
    DictationTakeBack *stage = takeBack();
    // The spoken undo acts on the dictation before the one that hears it.
    connect(this, &DictationController::sessionChanged, stage, [this, stage] { stage->follow(m_session); });
    // What was taken back or put back is written to the history here,
    // where every other history line is written.
    connect(stage, &DictationTakeBack::takenBack, this,
            [this](const SessionPtr &s, const QString &typed, InsertMethod landedBy, qint64 words) {
                landing()->appendHistory(*s, QStringLiteral("cancelled"), Velto::rawValue(landedBy), std::nullopt,
                                         QStringLiteral("undo"), typed, words, 0, 0);
            });
    connect(stage, &DictationTakeBack::wordsPutBack, this,
            [this](const SessionPtr &s, const QString &asSaid, InsertMethod landedBy, qint64 words, int changed) {
                landing()->appendHistory(*s, QStringLiteral("inserted"), Velto::rawValue(landedBy),
                                         QStringLiteral("as-said"), QStringLiteral("as_said"), asSaid, words, 0,
                                         changed);
                // Words put back as said become the last result too, so the text offered for
                // copying matches what now stands in the field. A take-back leaves the last result
                // alone.
                setLastResult(s->clientKey, asSaid, words, true);
            });
}

// -- start and stop

void DictationController::start()
{
    // A second call while armed does nothing, so the sync and the draft are not started twice.
    if (armed())
        return;
    // The folder and the caches come before arming, so a press right after it finds the dictionary
    // loaded. The sync also counts on them: where a request fails, the cached values stay in use.
    m_deps->files.ensureRoot();
    m_stages->dictionary->load();
    m_stages->learned->load();
    m_stages->arming->arm();
    const DictationKey key = m_settings->dictationKey();

    // Both are spawned, not awaited: the key works while the draft is prepared and the sync is
    // still under way.
    spawn(m_stages->preparing->prepareDraft());
    spawn(startupSync());
    m_stages->preparing->refillToken();

    // start() can run again whenever the key is not armed, without a stop() in between. Dropping
    // the old connection first keeps one activation from refilling the token twice.
    QObject::disconnect(m_activation);
    // Under an application object without a GUI the cast gives null, and the token is then not
    // refilled on activation.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        m_activation =
            connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    onActivated();
            });
    }
    m_stages->forget->startTick();

    // The line's field names and the key's stored name are what the log's
    // readers look for.
    log().append(QStringLiteral("armed key=%1 hold=%2 ax=%3")
                     .arg(DictationKeys::rawValue(key), StageText::trueOrFalse(sensor()->holdMode()),
                          StageText::trueOrFalse(sensor()->globalKeysAllowed())));
}

void DictationController::stop()
{
    // Takes back what start() set going. The loaded caches are left as they are, and a later
    // start() loads them again.
    m_stages->preparing->dropToken();
    m_stages->forget->stopTick();
    QObject::disconnect(m_activation);
    m_activation = {};
    m_stages->arming->disarm();
}

void DictationController::onActivated()
{
    // Queued as its own main-thread step, as the notification's task is.
    QMetaObject::invokeMethod(
        this, [this] { m_stages->preparing->refillToken(); }, Qt::QueuedConnection);
}

// -- accessibility and the service's switch

void DictationController::grantsChanged()
{
    // Rearming comes first so that the key works under the new grants at once; telling the service
    // can take its time.
    m_stages->arming->rearm();
    spawn(registerDevice());
}

void DictationController::errorAction()
{
    // No prompt exists here: re-reading the grant is all that can be done.
    m_stages->permissions->refresh();
    // The refresh has to come before this call, which rearms the key on the basis of the grants.
    grantsChanged();
}

void DictationController::openAccessibility()
{
    // Reads the grant again before opening the settings, so one that was already given takes
    // effect right away.
    errorAction();
    m_stages->permissions->openSettings(QStringLiteral("Privacy_Accessibility"));
}

QList<std::pair<QString, QString>> DictationController::settingsMap() const
{
    return {{QStringLiteral("key"), DictationKeys::rawValue(m_settings->dictationKey())},
            {QStringLiteral("language"), m_settings->language()},
            {QStringLiteral("handsFree"), m_settings->handsFree() ? QStringLiteral("on") : QStringLiteral("off")}};
}

QCoro::Task<> DictationController::registerDevice()
{
    if (!policy().signedIn())
        co_return;
    // Grants can change outside the application, so they are read anew before they are sent.
    m_stages->permissions->refresh();
    QMap<QString, bool> permissions;
    for (const auto &[name, granted] : m_stages->permissions->asDictionary())
        permissions.insert(name, granted);
    QMap<QString, QString> settings;
    for (const auto &[name, value] : settingsMap())
        settings.insert(name, value);
    QPointer<DictationController> self(this);
    // The request is made from the members before the first suspension; afterwards they are
    // reached only through `self`, once it has been tested.
    auto registering = m_stages->sync->registerDevice(std::move(permissions), std::move(settings));
    const std::optional<DeviceRegisterResponse> answer = co_await std::move(registering);
    // Without an answer the switches stay as they were.
    if (!self || !answer)
        co_return;
    // The two empty values stand for the on-device and auto-learn switches, which are not taken
    // from this answer. startupSync() passes them from the settings response.
    self->m_stages->dictionary->update(answer->enabled, answer->keepText, std::nullopt, std::nullopt);
    self->applyEnabled(answer->enabled);
}

// -- start-up sync

QCoro::Task<> DictationController::startupSync()
{
    // One order: the caches (loaded by start()), the dictionary, the
    // settings, the registration, the first drain, the backfill.
    QPointer<DictationController> self(this);
    // The done signal is sent here as well, so a listener hears it signed in or not. It does not
    // come after a cancel or once the controller is gone.
    if (!policy().signedIn()) {
        emit startupSyncDone();
        co_return;
    }
    // A copy of the client, so the requests below do not reach through this object while they
    // wait.
    const APIClient api = m_deps->api;
    try {
        auto request = api.send(SpeechEndpoints::dictionary());
        const DictionaryList list = co_await std::move(request);
        if (self)
            self->m_stages->dictionary->update(list.items, self->m_deps->clock->now());
    } catch (const Cancelled &) {
        throw;
    } catch (const std::exception &) {
        // The cached dictionary stays.
    }
    if (!self)
        co_return;
    try {
        auto request = api.send(SpeechEndpoints::settings());
        const DictationSettingsResponse settings = co_await std::move(request);
        if (self) {
            self->m_stages->dictionary->update(settings.enabled, settings.keepText, settings.onDeviceOnly,
                                               settings.autoLearn);
            // Before the first drain: a failed registration must not upload
            // the words of an account that keeps none.
            self->m_stages->sync->adoptKeepText(settings.keepText);
            self->applyEnabled(settings.enabled);
        }
    } catch (const Cancelled &) {
        throw;
    } catch (const std::exception &) {
        // The cached switches stay.
    }
    if (!self)
        co_return;
    // Awaited here, though spawned elsewhere, because the registration has to be over before the
    // history is drained.
    co_await self->registerDevice();
    if (!self)
        co_return;
    try {
        auto draining = self->m_deps->startupSync->drainHistory();
        co_await std::move(draining);
    } catch (const Cancelled &) {
        throw;
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    // The learned-spellings backfill belongs to the learning sync.
    try {
        auto backfilling = self->m_deps->startupSync->backfillLearned();
        co_await std::move(backfilling);
    } catch (const Cancelled &) {
        throw;
    } catch (const std::exception &) {
    }
    // Says that the sync has run to its end, not that each step succeeded.
    if (self)
        emit self->startupSyncDone();
}

QString DictationController::installId() const
{
    return m_stages->sync->installId();
}

// -- what the landing tells

void DictationController::enterPhase(LandingPhase phase)
{
    // There is no default case, so a compiler that checks enum switches can point out a landing
    // phase added later without a match here.
    switch (phase) {
    case LandingPhase::awaitingCloud: setPhase(Phase::awaitingCloud); break;
    case LandingPhase::drafted: setPhase(Phase::drafted); break;
    case LandingPhase::correcting: setPhase(Phase::correcting); break;
    case LandingPhase::done: setPhase(Phase::done); break;
    }
}

void DictationController::setLastResult(const QString &clientKey, const QString &text, qint64 words, bool landed)
{
    // Replaced as a whole before the signal, so a listener that reads it back gets the new result.
    m_lastResult = LastResult{clientKey, text, words, landed};
    emit lastResultChanged();
}

// -- what the island's buttons ask

QString DictationController::phaseName() const
{
    // The name comes from Qt's meta-object data, so renaming a phase in the enum also changes this
    // text for whoever compares it.
    return QString::fromLatin1(QMetaEnum::fromType<Phase>().valueToKey(int(m_phase)));
}

void DictationController::dropSession(const SessionPtr &s)
{
    // The trail is stopped first, so it is not still running while the session is taken apart and
    // concluded.
    m_stages->listening->stopTrail();
    teardown(s, false);
    conclude(s, true);
}

void DictationController::dropToIdle()
{
    // Works without a session, so nothing is concluded here: the microphone, if there is one, is
    // closed and then idled, and the phase is set only when it would change.
    m_stages->listening->stopTrail();
    if (DictationMic *mic = m_deps->microphone) {
        mic->close();
        mic->idle();
    }
    if (m_phase != Phase::idle)
        setPhase(Phase::idle);
}

std::optional<QString> DictationController::lastWords() const
{
    // None means no result is held; a result whose text is empty still comes back as a string.
    return m_lastResult ? std::optional<QString>(m_lastResult->text) : std::nullopt;
}

Hooks DictationController::hooks() const
{
    // The prefix keeps the controller's own dependencies apart from the hooks the stages report.
    return prefixed(QStringLiteral("Deps"), m_deps->hooks()) + m_stages->hooks();
}

} // namespace Velto

#include "moc_DictationController.cpp"
