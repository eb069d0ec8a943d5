#include "Features/Dictation/Session/DictationController.h"

#include "Features/Dictation/Session/DictationCloudSeams.h"
#include "Features/Dictation/Format/DictationLearned.h"

#include "Auth/SessionStore.h"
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

namespace {

// A wait on the monotonic clock (it stops while the machine sleeps) made of
// the injected clock's waits: after each, what is left of the uptime is
// waited again.
QCoro::Task<> monotonicSleep(Platform::Clock *clock, std::chrono::milliseconds duration, CancelToken token)
{
    const qint64 until = clock->uptimeMs() + duration.count();
    for (qint64 left = duration.count(); left > 0; left = until - clock->uptimeMs()) {
        auto nap = clock->sleep(std::chrono::milliseconds(left), token);
        co_await std::move(nap);
    }
}

} // namespace

DictationController::DictationController(Deps deps, Settings *settings, AskStore *ask, SessionStore *session,
                                         QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_settings(settings), m_ask(ask), m_sessionStore(session),
      m_widget(nullptr)
{
    Q_ASSERT(m_deps.clock && m_deps.keys);
    DictationWidget::Deps widgetDeps = m_deps.widget;
    widgetDeps.clock = m_deps.clock;
    if (!widgetDeps.soundsEnabled)
        widgetDeps.soundsEnabled = [settings = QPointer<Settings>(settings)] { return settings && settings->sounds(); };
    m_widget = new DictationWidget(std::move(widgetDeps), this);
    if (!m_deps.defaults) {
        // No defaults given: an empty store of its own, remembered nowhere.
        m_ownDefaults = std::make_unique<Platform::UserDefaults>();
        m_deps.defaults = m_ownDefaults.get();
    }
    m_dictionary = std::make_unique<DictationDictionary>(m_deps.files);
    m_permissions = m_deps.permissions;
    if (!m_permissions) {
        // No holder given: one of its own over the microphone, where global
        // keys stand for Accessibility and for posting keys.
        m_ownPermissions = std::make_unique<Permissions>(m_deps.mic, m_deps.opener);
        auto keys = m_deps.keys;
        const auto global = [keys] { return keys->globalKeysAllowed(); };
        // Screen grabs need no grant on X11; the grabber says where they can't work.
        auto *grabber = m_deps.grabber;
        m_ownPermissions->setChecks(
            {global, global, [grabber] { return grabber && grabber->preflight(); }, [] { return true; }});
        m_permissions = m_ownPermissions.get();
    }
    {
        DictationArming::Deps arming;
        arming.clock = m_deps.clock;
        arming.keys = m_deps.keys;
        arming.grants = m_permissions;
        arming.keyPickers = m_deps.keyPickers;
        arming.shortcut = m_deps.shortcut;
        arming.warmth = m_deps.warmth;
        arming.api = m_deps.api;
        arming.settings = m_settings;
        arming.dictionary = m_dictionary.get();
        arming.widget = m_widget;
        m_arming = std::make_unique<DictationArming>(std::move(arming), m_machine, *this);
        m_sensor = m_arming->sensor();
        connect(m_arming.get(), &DictationArming::armedChanged, this, &DictationController::armedChanged);
        connect(m_arming.get(), &DictationArming::output, this, &DictationController::run);
        connect(m_arming.get(), &DictationArming::grantChanged, this, [this] { spawn(registerDevice()); });
        // A new language re-prepares the on-device draft.
        connect(m_arming.get(), &DictationArming::keySettingChanged, this,
                [this] { spawn(m_preparing->prepareDraft()); });
    }
    {
        DictationPreparing::Deps preparing;
        preparing.clock = m_deps.clock;
        preparing.api = m_deps.api;
        preparing.settings = m_settings;
        preparing.dictionary = m_dictionary.get();
        preparing.arming = m_arming.get();
        preparing.microphone = m_deps.microphone;
        preparing.draft = m_deps.draft;
        preparing.legacyDraft = m_deps.legacyDraft;
        preparing.focus = m_deps.focus;
        preparing.probe = m_deps.probe;
        preparing.outputRule = m_deps.outputRule;
        m_preparing = std::make_unique<DictationPreparing>(std::move(preparing), *this);
        DictationPreparing *stage = m_preparing.get();
        connect(stage, &DictationPreparing::tokenCacheChanged, this, &DictationController::tokenCacheChanged);
        connect(stage, &DictationPreparing::draftUnavailableChanged, this,
                &DictationController::draftUnavailableChanged);
        // The prepared session shows its target's application; a session
        // that already listens shows it in its listening state.
        connect(stage, &DictationPreparing::targetRead, this, [this](const SessionPtr &s) {
            if (m_session == s && m_phase == Phase::armed && s->target)
                m_widget->set(WidgetState::Armed{s->target->app});
            else
                m_listening->pushListening(s, std::nullopt);
        });
        connect(stage, &DictationPreparing::secureTarget, this, [this](const SessionPtr &s) { refuseSecure(s); });
        connect(stage, &DictationPreparing::micFailed, this, [this](const SessionPtr &s) {
            m_widget->set(WidgetState::Error{QStringLiteral("The microphone could not start."), std::nullopt});
            conclude(s, false);
        });
    }
    {
        DictationListening::Deps listening{m_deps.files};
        listening.clock = m_deps.clock;
        listening.settings = m_settings;
        listening.dictionary = m_dictionary.get();
        listening.widget = m_widget;
        listening.microphone = m_deps.microphone;
        listening.draft = m_deps.draft;
        listening.levels = m_deps.levels;
        listening.circles = m_deps.circles;
        listening.grabber = m_deps.grabber;
        listening.languages = m_deps.languages;
        m_listening = std::make_unique<DictationListening>(std::move(listening), *this);
        // Hands-free ends as a key-up would: a held key starts nothing more.
        connect(m_listening.get(), &DictationListening::handsFreeEnded, this, [this] {
            m_machine.phase = GestureMachine::Phase::idle;
            m_machine.prepared = false;
            m_machine.lastShortTapAt.reset();
            finish();
        });
    }
    if (m_deps.draft) {
        connect(m_deps.draft, &LocalDraft::unfinishedChanged, this, [this](int stretches) {
            m_draftUnfinished = stretches;
            showDraftProgress(stretches);
        });
    }
    m_history = std::make_unique<DictationHistory>(m_deps.files, nullptr, m_deps.log);
    m_trace = std::make_unique<DictationTrace>(m_deps.files, nullptr, m_deps.log);
    m_learned = std::make_unique<DictationLearned>(m_deps.files.root() + QStringLiteral("/learned.json"));
    // The formatter's spellings and style come from what was learned here
    // unless the owner hands in its own.
    if (!m_deps.learnedWriting)
        m_deps.learnedWriting = m_learned.get();
    m_formatting = std::make_unique<DictationFormatting>(
        DictationFormatting::Deps{m_settings, m_dictionary.get(), m_deps.learnedWriting, m_deps.languageChoice,
                                  m_deps.clock},
        *this);
    QPointer<DictationController> me(this);
    m_widget->onErrorAction = [me] {
        if (me)
            me->errorAction();
    };
    m_widget->onOpenAccessibility = [me] {
        if (me)
            me->openAccessibility();
    };

    // The history upload lives as long as the controller.
    DictationSync::Deps syncDeps;
    syncDeps.operations = DictationSync::Operations::fromApi(m_deps.api);
    syncDeps.defaults = m_deps.defaults;
    syncDeps.historyPath = m_history->path();
    syncDeps.dictationLog = m_deps.log;
    syncDeps.sleep = [clock = m_deps.clock](std::chrono::milliseconds duration, CancelToken token) {
        return monotonicSleep(clock, duration, token);
    };
    m_sync = std::make_unique<DictationSync>(std::move(syncDeps));
    if (!m_deps.syncNudge) {
        m_ownNudge = SyncNudge::of(*m_sync);
        m_deps.syncNudge = m_ownNudge.get();
    }
    {
        DictationForget::Deps forget{m_deps.files};
        forget.clock = m_deps.clock;
        forget.sync = m_sync.get();
        forget.history = m_history.get();
        forget.trace = m_trace.get();
        m_forget = std::make_unique<DictationForget>(std::move(forget));
        // A forgotten dictation is no longer the one the island can copy.
        connect(m_forget.get(), &DictationForget::forgotten, this, [this](const QString &clientKey) {
            if (m_lastResult && (clientKey.isEmpty() || m_lastResult->clientKey == clientKey)) {
                m_lastResult.reset();
                emit lastResultChanged();
            }
        });
    }
    {
        DictationEditWatch::Deps watch;
        watch.clock = m_deps.clock;
        watch.defaults = m_deps.defaults;
        watch.api = m_deps.api;
        watch.history = m_history.get();
        watch.dictionary = m_dictionary.get();
        watch.learned = m_learned.get();
        watch.sync = m_sync.get();
        watch.settings = m_settings;
        watch.probe = m_deps.probe;
        watch.syncNudge = m_deps.syncNudge;
        m_editWatch = std::make_unique<DictationEditWatch>(std::move(watch), *this);
        if (!m_deps.startupSync) {
            m_ownStartup = StartupSync::ofStages(*m_sync, *m_editWatch);
            m_deps.startupSync = m_ownStartup.get();
        }
    }
    m_usage = std::make_unique<DictationUsage>(DictationUsage::Deps{m_deps.api}, *this);
    {
        DictationRace::Deps race;
        race.clock = m_deps.clock;
        race.api = m_deps.api;
        race.dictionary = m_dictionary.get();
        race.watcher = m_deps.raceWatcher;
        m_race = std::make_unique<DictationRace>(std::move(race), *this);
    }
    m_polish = std::make_unique<DictationPolishStage>(
        DictationPolishStage::Deps{m_deps.api, m_deps.clock, m_deps.cleanUp}, *this);
    {
        // The early polish goes to the service's clean-up unless a seam of
        // its own is given.
        if (!m_deps.speculation && m_deps.earlyPolish)
            m_deps.speculation = DictationCloudSeams::earlyPolish(m_deps.earlyPolish, *m_polish, *this);
        DictationCloudStream::Deps stream;
        stream.clock = m_deps.clock;
        stream.streams = m_deps.streams;
        stream.dictionary = m_dictionary.get();
        stream.settings = m_settings;
        stream.early = m_deps.speculation;
        m_cloudStream = std::make_unique<DictationCloudStream>(std::move(stream), *this);
        connect(m_cloudStream.get(), &DictationCloudStream::liveWordsChanged, this,
                [this](const SessionPtr &s) { m_listening->pushListening(s, std::nullopt); });
    }
    m_receipts = std::make_unique<DictationReceipts>(DictationReceipts::Deps{m_settings, m_widget}, *this);
    m_afterInsert = std::make_unique<DictationAfterInsert>(
        DictationAfterInsert::Deps{m_deps.frontKeys, m_deps.typing});
    if (m_deps.landingSteps) {
        m_steps = m_deps.landingSteps;
    } else {
        m_ownSteps = LandingSteps::ofStages(*m_afterInsert, *m_receipts, *m_editWatch);
        m_steps = m_ownSteps.get();
    }
    {
        DictationTakeBack::Deps takeBack;
        takeBack.tail = m_deps.typedTail;
        takeBack.probe = m_deps.probe;
        takeBack.focus = m_preparing.get();
        takeBack.widget = m_widget;
        m_takeBack = std::make_unique<DictationTakeBack>(takeBack, *this);
        DictationTakeBack *stage = m_takeBack.get();
        // The spoken undo acts on the dictation before the one that hears it.
        connect(this, &DictationController::sessionChanged, stage, [this, stage] { stage->follow(m_session); });
        // What was taken back or put back is written to the history here,
        // where every other history line is written.
        connect(stage, &DictationTakeBack::takenBack, this,
                [this](const SessionPtr &s, const QString &typed, InsertMethod landedBy, qint64 words) {
                    m_landing->appendHistory(*s, QStringLiteral("cancelled"), Velto::rawValue(landedBy),
                                             std::nullopt, QStringLiteral("undo"), typed, words, 0, 0);
                });
        connect(stage, &DictationTakeBack::wordsPutBack, this,
                [this](const SessionPtr &s, const QString &asSaid, InsertMethod landedBy, qint64 words, int changed) {
                    m_landing->appendHistory(*s, QStringLiteral("inserted"), Velto::rawValue(landedBy),
                                             QStringLiteral("as-said"), QStringLiteral("as_said"), asSaid, words, 0,
                                             changed);
                    setLastResult(s->clientKey, asSaid, words, true);
                });
    }
    {
        TakeBackWork *work = m_deps.takeBackWork ? m_deps.takeBackWork : m_takeBack.get();
        m_island = std::make_unique<DictationIsland>(
            DictationIsland::Deps{m_widget, work, m_deps.typing, m_receipts.get()}, *this, *this);
    }
    m_pictures =
        std::make_unique<DictationPicturesStage>(DictationPicturesStage::Deps{m_deps.clock, m_deps.typing, m_deps.log});
    {
        DictationLanding::Deps landing;
        landing.clock = m_deps.clock;
        landing.settings = m_settings;
        landing.dictionary = m_dictionary.get();
        landing.history = m_history.get();
        landing.trace = m_trace.get();
        landing.widget = m_widget;
        landing.sensor = m_sensor;
        landing.listening = m_listening.get();
        landing.race = m_race.get();
        landing.polish = m_polish.get();
        landing.pictures = m_pictures.get();
        landing.usage = m_usage.get();
        landing.takeBack = m_takeBack.get();
        landing.editWatch = m_editWatch.get();
        landing.steps = m_steps;
        landing.typing = m_deps.typing;
        landing.typedTail = m_deps.typedTail;
        landing.probe = m_deps.probe;
        landing.focus = m_preparing.get();
        landing.fieldsReadable = [grants = QPointer<Permissions>(m_permissions)] {
            return !grants || grants->accessibility();
        };
        m_landing = std::make_unique<DictationLanding>(std::move(landing), *this);
        // The trace line held for the as-said offer is due once the words
        // are put back.
        connect(m_takeBack.get(), &DictationTakeBack::putBackEnded, m_landing->traceHold(),
                &DictationTraceHold::flush);
    }

    m_widget->setHint(
        armedKeyOf(nullptr, m_settings ? m_settings->dictationKey() : DictationKeys::platformDefault()).hint());
}

SessionCloud *DictationController::sessionCloud() const
{
    if (m_deps.cloud)
        return m_deps.cloud;
    return m_deps.streams ? m_cloudStream.get() : nullptr;
}

DictationController::~DictationController()
{
    QObject::disconnect(m_activation);
    // The landing goes before the stages it calls.
    m_landing.reset();
    // The arming stage reads the permissions holder until it goes.
    m_sensor = nullptr;
    m_arming.reset();
}

// -- start and stop

void DictationController::start()
{
    if (armed())
        return;
    QObject::disconnect(m_signedOutKey);
    m_signedOutKey = {};
    m_deps.files.ensureRoot();
    m_dictionary->load();
    m_learned->load();
    m_arming->arm();
    const DictationKey key = m_settings->dictationKey();

    spawn(m_preparing->prepareDraft());
    spawn(startupSync());
    m_preparing->refillToken();

    QObject::disconnect(m_activation);
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        m_activation = connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                onActivated();
        });
    }
    m_forget->startTick();

    log().append(QStringLiteral("armed key=%1 hold=%2 ax=%3")
                            .arg(DictationKeys::rawValue(key), StageText::trueOrFalse(m_sensor->holdMode()),
                                 StageText::trueOrFalse(m_sensor->accessibilityGranted())));
}

void DictationController::stop()
{
    m_preparing->dropToken();
    m_forget->stopTick();
    QObject::disconnect(m_activation);
    m_activation = {};
    m_arming->disarm();
}

void DictationController::watchSignedOut()
{
    if (armed() || (m_signedOutKey && m_sensor->armed()))
        return;
    // Only where a tap sees the key by itself: a desktop shortcut (Wayland)
    // would be asked of the user for a dictation that can't run yet.
    if (!m_sensor->canWatchKeys())
        return;
    QPointer<DictationController> self(this);
    m_sensor->onSignal = [self](const SensorSignal &signal) {
        if (!self || self->armed() || signal.kind != SensorSignal::Kind::key || signal.edge != KeyEdge::down)
            return;
        self->m_widget->set(WidgetState::Error{signInText(), std::nullopt});
    };
    // A key picker recording a new key gets every press.
    m_sensor->yieldToAsk = [pickers = QPointer<KeyPickerActivity>(m_deps.keyPickers)] {
        return pickers && pickers->active() > 0;
    };
    m_sensor->arm(m_settings->dictationKey());
    // A key chosen meanwhile is the one watched.
    QObject::disconnect(m_signedOutKey);
    m_signedOutKey = connect(m_settings, &Settings::dictationKeyChanged, this, [this] {
        if (!armed() && m_sensor->armed())
            m_sensor->arm(m_settings->dictationKey());
    });
}

void DictationController::onActivated()
{
    // Queued as its own main-thread step, as the notification's task is.
    QMetaObject::invokeMethod(
        this,
        [this] { m_preparing->refillToken(); },
        Qt::QueuedConnection);
}

// -- accessibility and the service's switch

void DictationController::grantsChanged()
{
    m_arming->rearm();
    spawn(registerDevice());
}

void DictationController::errorAction()
{
    // No prompt exists here: re-reading the grant is all that can be done.
    m_permissions->refresh();
    grantsChanged();
}

void DictationController::openAccessibility()
{
    errorAction();
    m_permissions->openSettings(QStringLiteral("Privacy_Accessibility"));
}

QList<std::pair<QString, QString>> DictationController::settingsMap() const
{
    return {{QStringLiteral("key"), DictationKeys::rawValue(m_settings->dictationKey())},
            {QStringLiteral("language"), m_settings->language()},
            {QStringLiteral("handsFree"), m_settings->handsFree() ? QStringLiteral("on") : QStringLiteral("off")}};
}

QCoro::Task<> DictationController::registerDevice()
{
    if (!signedIn())
        co_return;
    m_permissions->refresh();
    QMap<QString, bool> permissions;
    for (const auto &[name, granted] : m_permissions->asDictionary())
        permissions.insert(name, granted);
    QMap<QString, QString> settings;
    for (const auto &[name, value] : settingsMap())
        settings.insert(name, value);
    QPointer<DictationController> self(this);
    auto registering = m_sync->registerDevice(std::move(permissions), std::move(settings));
    const std::optional<DeviceRegisterResponse> answer = co_await std::move(registering);
    if (!self || !answer)
        co_return;
    self->m_dictionary->update(answer->enabled, answer->keepText, std::nullopt, std::nullopt);
    self->applyEnabled(answer->enabled);
}

// -- policy

bool DictationController::signedIn() const
{
    return m_sessionStore && m_sessionStore->state() == SessionStore::State::SignedIn;
}

bool DictationController::cloudAllowed() const { return signedIn() && !m_dictionary->cache().onDeviceOnly; }

bool DictationController::cloudPass() const
{
    return cloudAllowed()
        && (m_settings->dictationOutput() != Settings::DictationOutput::instant || draftUnavailable().has_value());
}

// -- start-up sync

QCoro::Task<> DictationController::startupSync()
{
    // One order: the caches (loaded by start()), the dictionary, the
    // settings, the registration, the first drain, the backfill.
    QPointer<DictationController> self(this);
    if (!signedIn()) {
        emit startupSyncDone();
        co_return;
    }
    const APIClient api = m_deps.api;
    try {
        auto request = api.send(SpeechEndpoints::dictionary());
        const DictionaryList list = co_await std::move(request);
        if (self)
            self->m_dictionary->update(list.items, self->m_deps.clock->now());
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
            self->m_dictionary->update(settings.enabled, settings.keepText, settings.onDeviceOnly, settings.autoLearn);
            // Before the first drain: a failed registration must not upload
            // the words of an account that keeps none.
            self->m_sync->adoptKeepText(settings.keepText);
            self->applyEnabled(settings.enabled);
        }
    } catch (const Cancelled &) {
        throw;
    } catch (const std::exception &) {
        // The cached switches stay.
    }
    if (!self)
        co_return;
    co_await self->registerDevice();
    if (!self)
        co_return;
    try {
        auto draining = self->m_deps.startupSync->drainHistory();
        co_await std::move(draining);
    } catch (const Cancelled &) {
        throw;
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    // The learned-spellings backfill belongs to the learning sync.
    try {
        auto backfilling = self->m_deps.startupSync->backfillLearned();
        co_await std::move(backfilling);
    } catch (const Cancelled &) {
        throw;
    } catch (const std::exception &) {
    }
    if (self)
        emit self->startupSyncDone();
}

QString DictationController::installId() const { return m_sync->installId(); }

// -- what the landing asks and tells

QString DictationController::forTheField(const QString &text, Session &s, std::optional<bool> markup) const
{
    return m_landing->forTheField(text, s, markup);
}

std::optional<PolishContext> DictationController::context(const Session &s, const std::optional<QString> &before,
                                                          bool around) const
{
    return m_landing->context(s, before, around);
}

Romanizer::Spellings DictationController::learnedSpellings() const
{
    return m_deps.learnedWriting->spellings();
}

std::optional<DictationLanguages::Selection> DictationController::givenLanguageChoice(const Session &s) const
{
    return m_deps.languageChoice ? m_deps.languageChoice->choose(s) : std::nullopt;
}

void DictationController::enterPhase(LandingPhase phase)
{
    switch (phase) {
    case LandingPhase::awaitingCloud: setPhase(Phase::awaitingCloud); break;
    case LandingPhase::drafted: setPhase(Phase::drafted); break;
    case LandingPhase::correcting: setPhase(Phase::correcting); break;
    case LandingPhase::done: setPhase(Phase::done); break;
    }
}

void DictationController::setLastResult(const QString &clientKey, const QString &text, qint64 words, bool landed)
{
    m_lastResult = LastResult{clientKey, text, words, landed};
    emit lastResultChanged();
}

// -- what the island's buttons ask

QString DictationController::phaseName() const
{
    return QString::fromLatin1(QMetaEnum::fromType<Phase>().valueToKey(int(m_phase)));
}

void DictationController::dropSession(const SessionPtr &s)
{
    m_listening->stopTrail();
    teardown(s, false);
    conclude(s, true);
}

void DictationController::dropToIdle()
{
    m_listening->stopTrail();
    if (DictationMic *mic = m_deps.microphone) {
        mic->close();
        mic->idle();
    }
    if (m_phase != Phase::idle)
        setPhase(Phase::idle);
}

std::optional<QString> DictationController::lastWords() const
{
    return m_lastResult ? std::optional<QString>(m_lastResult->text) : std::nullopt;
}

// -- the seams by name, so the app's composition can be checked for one
// left empty. A member added to a deps struct goes into its table.

Hooks DictationController::Deps::hooks() const
{
    return {
        VELTO_HOOK(*this, clock),
        VELTO_HOOK(*this, keys),
        VELTO_HOOK(*this, defaults),
        VELTO_HOOK(*this, draft),
        VELTO_HOOK(*this, permissions),
        VELTO_HOOK(*this, mic),
        VELTO_HOOK(*this, opener),
        VELTO_HOOK(*this, warmth),
        VELTO_HOOK(*this, startupSync),
        VELTO_HOOK(*this, microphone),
        VELTO_HOOK(*this, levels),
        VELTO_HOOK(*this, probe),
        VELTO_HOOK(*this, focus),
        VELTO_HOOK(*this, wake),
        VELTO_HOOK(*this, grabber),
        VELTO_HOOK(*this, languages),
        VELTO_HOOK(*this, widget.icons),
        VELTO_HOOK(*this, widget.makeTones),
        VELTO_HOOK(*this, circles),
        VELTO_HOOK(*this, outputRule),
        VELTO_HOOK(*this, syncNudge),
        VELTO_HOOK(*this, cloud),
        VELTO_HOOK(*this, streams),
        VELTO_HOOK(*this, raceWatcher),
        VELTO_HOOK(*this, learnedWriting),
        VELTO_HOOK(*this, languageChoice),
        VELTO_HOOK(*this, speculation),
        VELTO_HOOK(*this, earlyPolish),
        VELTO_HOOK(*this, typing),
        VELTO_HOOK(*this, takeBackWork),
        VELTO_HOOK(*this, typedTail),
        VELTO_HOOK(*this, frontKeys),
        VELTO_HOOK(*this, cleanUp),
        VELTO_HOOK(*this, landingSteps),
    };
}

Hooks DictationController::hooks() const
{
    Hooks all = prefixed(QStringLiteral("Deps"), m_deps.hooks());
    all += prefixed(QStringLiteral("TakeBack.Deps"), m_takeBack->hooks());
    all += prefixed(QStringLiteral("Island.Deps"), m_island->hooks());
    all += prefixed(QStringLiteral("Pictures.Deps"), m_pictures->hooks());
    all += prefixed(QStringLiteral("AfterInsert.Deps"), m_afterInsert->hooks());
    all += prefixed(QStringLiteral("Polish.Deps"), m_polish->hooks());
    all += prefixed(QStringLiteral("Receipts.Deps"), m_receipts->hooks());
    all += prefixed(QStringLiteral("EditWatch"), m_editWatch->hooks());
    all += prefixed(QStringLiteral("Forget.Deps"), m_forget->hooks());
    all += prefixed(QStringLiteral("Arming.Deps"), m_arming->hooks());
    all += prefixed(QStringLiteral("Preparing.Deps"), m_preparing->hooks());
    all += prefixed(QStringLiteral("Listening.Deps"), m_listening->hooks());
    all += prefixed(QStringLiteral("Race.Deps"), m_race->hooks());
    all += prefixed(QStringLiteral("CloudStream.Deps"), m_cloudStream->hooks());
    return all;
}

} // namespace Velto

#include "moc_DictationController.cpp"
