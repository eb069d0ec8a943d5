/*
 * Builds the stages of a dictation and ties them together. assembleDictation() makes the
 * controller first, lets the stages take their access from its owner(), then hands it both the
 * stages and the dependencies. The constructor works in a fixed order, since later steps take raw
 * pointers and references to what earlier ones made. Where a dependency was not given, several
 * steps make one, keep it here and write its address back into deps, so later stages and the
 * controller share it. Some stages need each other in a circle or report by signal; those links
 * are made once both sides exist.
 */
#include "Features/Dictation/Session/DictationStages.h"

#include "Features/Dictation/Format/DictationLearned.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Keys/GestureMachine.h"
#include "Features/Dictation/Keys/KeySensor.h"
#include "Features/Dictation/Records/DictationDictionary.h"
#include "Features/Dictation/Records/DictationHistory.h"
#include "Features/Dictation/Records/DictationSync.h"
#include "Features/Dictation/Records/DictationTrace.h"
#include "Features/Dictation/Session/DictationAfterInsert.h"
#include "Features/Dictation/Session/DictationArming.h"
#include "Features/Dictation/Session/DictationController.h"
#include "Features/Dictation/Session/DictationCloudSeams.h"
#include "Features/Dictation/Session/DictationCloudStream.h"
#include "Features/Dictation/Session/DictationEditWatch.h"
#include "Features/Dictation/Session/DictationFieldText.h"
#include "Features/Dictation/Session/DictationForget.h"
#include "Features/Dictation/Session/DictationFormatting.h"
#include "Features/Dictation/Session/DictationIsland.h"
#include "Features/Dictation/Session/DictationLanding.h"
#include "Features/Dictation/Session/DictationListening.h"
#include "Features/Dictation/Session/DictationPicturesStage.h"
#include "Features/Dictation/Session/DictationPolicy.h"
#include "Features/Dictation/Session/DictationPolishStage.h"
#include "Features/Dictation/Session/DictationPreparing.h"
#include "Features/Dictation/Session/DictationRace.h"
#include "Features/Dictation/Session/DictationReceipts.h"
#include "Features/Dictation/Session/DictationTakeBack.h"
#include "Features/Dictation/Session/DictationTraceHold.h"
#include "Features/Dictation/Session/DictationUsage.h"
#include "Features/Dictation/Session/EarlyPolish.h"
#include "Features/Dictation/Session/HistorySync.h"
#include "Features/Dictation/Session/LandingSteps.h"
#include "Features/Dictation/Session/SessionOwner.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Clock.h"
#include "Platform/Keys/KeySource.h"
#include "Platform/Screen/ScreenGrabber.h"
#include "Platform/UserDefaults.h"

#include <QtCore/QPointer>

namespace Velto {

namespace {

// A wait on the monotonic clock (it stops while the machine sleeps) made of
// the injected clock's waits: after each, what is left of the uptime is
// waited again.
QCoro::Task<> monotonicSleep(Platform::Clock *clock, std::chrono::milliseconds duration, CancelToken token)
{
    // The end is fixed once on the uptime. For 10'000 ms begun at uptime 500'000 it is 510'000; if
    // the wait returns at 507'000 because the machine slept, the remaining 3'000 are waited again.
    // A duration of zero or less returns without waiting.
    const qint64 until = clock->uptimeMs() + duration.count();
    for (qint64 left = duration.count(); left > 0; left = until - clock->uptimeMs()) {
        auto nap = clock->sleep(std::chrono::milliseconds(left), token);
        co_await std::move(nap);
    }
}

} // namespace

DictationStages::DictationStages(DictationDeps &deps, Settings *settings, SessionStore *session, Owner owner,
                                 QObject *widgetParent)
{
    // Checked in debug builds only. Clock, keys and log are used without a null test further on,
    // so the caller must give them.
    Q_ASSERT(deps.clock && deps.keys && deps.log);
    // The order matters: records need the dictionary and policy made here, the cloud pass needs
    // the formatting and edit watch from the records, listening needs the chosen cloud, and
    // landing needs nearly all of them.
    makeHolders(deps, settings, session, widgetParent);
    makeKeyAndPreparing(deps, settings, owner);
    makeRecords(deps, settings, owner);
    makeCloudPass(deps, settings, owner);
    makeListening(deps, settings, owner);
    makeLanding(deps, settings, owner);
}

// Defaulted here, where the stage headers are included, because a unique_ptr must know the whole
// type to delete it.
DictationStages::~DictationStages() = default;

std::unique_ptr<DictationController> assembleDictation(DictationDeps deps, Settings *settings, SessionStore *session)
{
    // The controller has to exist before the stages, which keep references to the parts of it that
    // owner() hands out.
    auto controller = std::make_unique<DictationController>(settings);
    // The widget is the controller's child, for QML's sake.
    auto stages = std::make_unique<DictationStages>(deps, settings, session, controller->owner(), controller.get());
    QObject::connect(controller.get(), &DictationController::sessionLiveChanged, stages->arming.get(),
                     &DictationArming::followSession);
    // The dependencies are moved last. The stages' constructor has filled their gaps by then, and
    // the objects it made for this go along in the stages, so the pointers stay valid with the
    // controller.
    controller->attach(std::move(deps), std::move(stages));
    return controller;
}

void DictationStages::makeHolders(DictationDeps &deps, Settings *settings, SessionStore *session, QObject *widgetParent)
{
    // A copy is changed, so deps.widget stays as the caller gave it.
    DictationWidget::Deps widgetDeps = deps.widget;
    widgetDeps.clock = deps.clock;
    // The setting is read on each call, so a change takes effect at once. If the settings are gone
    // the answer is no sound.
    if (!widgetDeps.soundsEnabled)
        widgetDeps.soundsEnabled = [settings = QPointer<Settings>(settings)] { return settings && settings->sounds(); };
    // A plain pointer, as the widget belongs to its QObject parent and is not deleted by the
    // stages.
    widget = new DictationWidget(std::move(widgetDeps), widgetParent);
    if (!deps.defaults) {
        // No defaults given: an empty store of its own, remembered nowhere.
        ownDefaults = std::make_unique<Platform::UserDefaults>();
        // Written back into deps, so the sync and the edit watch made later use the same store.
        deps.defaults = ownDefaults.get();
    }
    dictionary = std::make_unique<DictationDictionary>(deps.files);
    // The policy refers to the dictionary, so the dictionary is made first.
    policy = std::make_unique<DictationPolicy>(session, settings, *dictionary);
    // A holder that was handed in is only borrowed; ownPermissions stays empty in that case.
    permissions = deps.permissions;
    if (!permissions) {
        // No holder given: one of its own over the microphone, where global
        // keys stand for Accessibility and for posting keys.
        ownPermissions = std::make_unique<Permissions>(deps.mic, deps.opener);
        auto keys = deps.keys;
        const auto global = [keys] { return keys->globalKeysAllowed(); };
        // Screen grabs need no grant on X11; the grabber says where they can't work.
        auto *grabber = deps.grabber;
        // The checks are functions and are asked anew each time, so a grant that comes or goes
        // later is noticed. Without a grabber screen capture counts as not allowed.
        ownPermissions->setChecks(
            {global, global, [grabber] { return grabber && grabber->preflight(); }, [] { return true; }});
        permissions = ownPermissions.get();
    }
}

void DictationStages::makeKeyAndPreparing(const DictationDeps &deps, Settings *settings, const Owner &owner)
{
    DictationArming::Deps key;
    key.clock = deps.clock;
    key.keys = deps.keys;
    key.grants = permissions;
    key.keyPickers = deps.keyPickers;
    key.shortcut = deps.shortcut;
    key.warmth = deps.warmth;
    key.api = deps.api;
    key.settings = settings;
    key.dictionary = dictionary.get();
    key.widget = widget;
    // Arming works on the controller's own gesture machine and view, not on copies made here.
    arming = std::make_unique<DictationArming>(std::move(key), owner.machine, owner.view, *deps.log);

    DictationPreparing::Deps prepare;
    prepare.clock = deps.clock;
    prepare.api = deps.api;
    prepare.settings = settings;
    prepare.dictionary = dictionary.get();
    // Preparing uses the arming stage, so arming has to be made before it.
    prepare.arming = arming.get();
    prepare.microphone = deps.microphone;
    prepare.draft = deps.draft;
    prepare.legacyDraft = deps.legacyDraft;
    prepare.focus = deps.focus;
    prepare.probe = deps.probe;
    prepare.outputRule = deps.outputRule;
    preparing = std::make_unique<DictationPreparing>(std::move(prepare), owner.view, *policy, *deps.log);
    // Policy and preparing need each other. The policy is made first and learns of the draft's
    // source only here, so it must not be asked about the draft before this line.
    policy->readDraftFrom(*preparing);
}

void DictationStages::makeRecords(DictationDeps &deps, Settings *settings, const Owner &owner)
{
    history = std::make_unique<DictationHistory>(deps.files, nullptr, deps.log);
    trace = std::make_unique<DictationTrace>(deps.files, nullptr, deps.log);
    learned = std::make_unique<DictationLearned>(deps.files.root() + QStringLiteral("/learned.json"));
    // The formatter's spellings and style come from what was learned here
    // unless the owner hands in its own.
    if (!deps.learnedWriting)
        deps.learnedWriting = learned.get();
    // Made after learnedWriting has been filled in above, as the pointer is passed on at this
    // moment.
    formatting = std::make_unique<DictationFormatting>(
        DictationFormatting::Deps{settings, dictionary.get(), deps.learnedWriting, deps.languageChoice, deps.clock},
        *policy);
    fieldText = std::make_unique<DictationFieldText>(settings, *formatting, *deps.log);

    DictationSync::Deps upload;
    upload.operations = DictationSync::Operations::fromApi(deps.api);
    // Not null at this point: makeHolders() has put in a store if none was given.
    upload.defaults = deps.defaults;
    upload.historyPath = history->path();
    upload.dictationLog = deps.log;
    // The upload's waits follow the uptime through monotonicSleep(). Only the clock's pointer is
    // captured, so the clock must outlive the sync.
    upload.sleep = [clock = deps.clock](std::chrono::milliseconds duration, CancelToken token) {
        return monotonicSleep(clock, duration, token);
    };
    sync = std::make_unique<DictationSync>(std::move(upload));
    // Filled in before the edit watch is set up below, which takes its nudge from deps.
    if (!deps.syncNudge) {
        ownNudge = SyncNudge::of(*sync);
        deps.syncNudge = ownNudge.get();
    }

    DictationForget::Deps forgetting{deps.files};
    forgetting.clock = deps.clock;
    // Forgetting works on the same sync, history and trace objects that the other stages write to,
    // not on separate ones over the same files.
    forgetting.sync = sync.get();
    forgetting.history = history.get();
    forgetting.trace = trace.get();
    forget = std::make_unique<DictationForget>(std::move(forgetting));

    DictationEditWatch::Deps watch;
    watch.clock = deps.clock;
    watch.defaults = deps.defaults;
    watch.api = deps.api;
    watch.history = history.get();
    watch.dictionary = dictionary.get();
    watch.learned = learned.get();
    watch.sync = sync.get();
    watch.settings = settings;
    watch.probe = deps.probe;
    watch.syncNudge = deps.syncNudge;
    editWatch = std::make_unique<DictationEditWatch>(std::move(watch), owner.view, *policy, *deps.log);
    // The startup work is made of the sync and the edit watch, so it can only be put together
    // after both.
    if (!deps.startupSync) {
        ownStartup = StartupSync::ofStages(*sync, *editWatch);
        deps.startupSync = ownStartup.get();
    }
    usage = std::make_unique<DictationUsage>(DictationUsage::Deps{deps.api}, *policy);
}

void DictationStages::makeCloudPass(DictationDeps &deps, Settings *settings, const Owner &owner)
{
    DictationRace::Deps racing;
    racing.clock = deps.clock;
    racing.api = deps.api;
    racing.dictionary = dictionary.get();
    racing.watcher = deps.raceWatcher;
    // Race, polish and cloud stream share one policy and one formatting, so the paths that compete
    // for the same words format them alike.
    race = std::make_unique<DictationRace>(std::move(racing), owner.view, *policy, *formatting, *deps.log);
    polish = std::make_unique<DictationPolishStage>(DictationPolishStage::Deps{deps.api, deps.clock, deps.cleanUp},
                                                    owner.view, *policy, *formatting, *fieldText, *deps.log);

    // The early polish goes to the service's clean-up unless a seam of its
    // own is given.
    if (!deps.speculation && deps.earlyPolish)
        deps.speculation = DictationCloudSeams::earlyPolish(deps.earlyPolish, *polish, *fieldText);
    DictationCloudStream::Deps stream;
    stream.clock = deps.clock;
    stream.streams = deps.streams;
    stream.dictionary = dictionary.get();
    stream.settings = settings;
    stream.early = deps.speculation;
    // Built even when no streams can be opened or another cloud pass is given, because
    // makeListening() connects to it and hooks() reads it without a test.
    cloudStream =
        std::make_unique<DictationCloudStream>(std::move(stream), owner.view, *policy, *formatting, *deps.log);
    // The session's cloud pass: the one given, else the stream stage when
    // streams can be opened, else none.
    cloud = deps.cloud ? deps.cloud : (deps.streams ? static_cast<SessionCloud *>(cloudStream.get()) : nullptr);

    receipts = std::make_unique<DictationReceipts>(DictationReceipts::Deps{settings, widget}, *policy, *formatting,
                                                   *fieldText, *deps.log);
    afterInsert = std::make_unique<DictationAfterInsert>(DictationAfterInsert::Deps{deps.frontKeys, deps.typing});
    // Steps that were handed in replace the whole set. Otherwise they are put together from the
    // after-insert, receipts and edit watch stages, which exist by now.
    if (deps.landingSteps) {
        steps = deps.landingSteps;
    } else {
        ownSteps = LandingSteps::ofStages(*afterInsert, *receipts, *editWatch);
        steps = ownSteps.get();
    }
}

void DictationStages::makeListening(const DictationDeps &deps, Settings *settings, const Owner &owner)
{
    DictationListening::Deps listen{deps.files};
    listen.clock = deps.clock;
    listen.settings = settings;
    listen.dictionary = dictionary.get();
    listen.widget = widget;
    listen.microphone = deps.microphone;
    listen.draft = deps.draft;
    listen.levels = deps.levels;
    listen.circles = deps.circles;
    listen.grabber = deps.grabber;
    listen.languages = deps.languages;
    // May be null when there is neither a cloud pass nor a way to open streams.
    listen.cloud = cloud;
    listening = std::make_unique<DictationListening>(std::move(listen), owner.view, *policy, *deps.log);
    // The live words show as the listening state's.
    DictationListening *shown = listening.get();
    // The listening stage is the connection's context, so Qt drops the connection when that stage
    // goes and the plain pointer in the lambda is not used after it.
    QObject::connect(cloudStream.get(), &DictationCloudStream::liveWordsChanged, shown,
                     [shown](const std::shared_ptr<SessionRecord> &s) { shown->pushListening(s, std::nullopt); });
}

void DictationStages::makeLanding(const DictationDeps &deps, Settings *settings, const Owner &owner)
{
    DictationTakeBack::Deps putBack;
    putBack.tail = deps.typedTail;
    putBack.probe = deps.probe;
    // The preparing stage serves as the source of the focus here and for the landing below, so
    // both read it in the same way.
    putBack.focus = preparing.get();
    putBack.widget = widget;
    takeBack = std::make_unique<DictationTakeBack>(putBack, *deps.log);
    // Work that was handed in replaces the stage only for the island. The landing and the signal
    // below stay with the stage itself.
    TakeBackWork *work = deps.takeBackWork ? deps.takeBackWork : takeBack.get();
    island = std::make_unique<DictationIsland>(DictationIsland::Deps{widget, work, deps.typing, receipts.get()},
                                               owner.view, *arming, owner.island, *deps.log);
    pictures =
        std::make_unique<DictationPicturesStage>(DictationPicturesStage::Deps{deps.clock, deps.typing, deps.log});

    DictationLanding::Deps land;
    land.clock = deps.clock;
    land.settings = settings;
    land.dictionary = dictionary.get();
    land.history = history.get();
    land.trace = trace.get();
    land.widget = widget;
    land.sensor = arming->sensor();
    // Only a tap sees every key, and so whether the user typed since the
    // last dictation; asked each time, as the grant can bring or take the
    // tap. In chord mode nothing is carried over.
    if (KeySensor *sensor = arming->sensor())
        formatting->setUserInputs([sensor = QPointer<KeySensor>(sensor)]() -> std::optional<quint64> {
            // No number means that it is not known whether the user typed, which is different from
            // a count that has not changed. This is also the answer once the sensor is gone.
            if (!sensor || !sensor->holdMode())
                return std::nullopt;
            return sensor->userInputs();
        });
    land.listening = listening.get();
    land.race = race.get();
    land.polish = polish.get();
    land.fieldText = fieldText.get();
    land.pictures = pictures.get();
    land.usage = usage.get();
    land.takeBack = takeBack.get();
    land.editWatch = editWatch.get();
    // Chosen in makeCloudPass(): either the steps given or those made there.
    land.steps = steps;
    land.typing = deps.typing;
    land.typedTail = deps.typedTail;
    land.probe = deps.probe;
    land.focus = preparing.get();
    // Asked on each call. If the permission holder is gone, fields count as readable.
    land.fieldsReadable = [grants = QPointer<Permissions>(permissions)] { return !grants || grants->accessibility(); };
    // The landing comes last because it holds pointers to the stages before it; none of them may
    // be replaced afterwards.
    landing =
        std::make_unique<DictationLanding>(std::move(land), owner.view, *policy, *formatting, owner.landing, *deps.log);
    // The trace line held for the as-said offer is due once the words are
    // put back.
    QObject::connect(takeBack.get(), &DictationTakeBack::putBackEnded, landing->traceHold(),
                     &DictationTraceHold::flush);
}

Hooks DictationStages::hooks() const
{
    // The prefix names the stage a hook comes from, so hooks of the same name in two stages stay
    // apart in the joined list. The pointers are used without a test, as the constructor has made
    // every stage listed here.
    Hooks all = prefixed(QStringLiteral("TakeBack.Deps"), takeBack->hooks());
    all += prefixed(QStringLiteral("Island.Deps"), island->hooks());
    all += prefixed(QStringLiteral("Pictures.Deps"), pictures->hooks());
    all += prefixed(QStringLiteral("AfterInsert.Deps"), afterInsert->hooks());
    all += prefixed(QStringLiteral("Polish.Deps"), polish->hooks());
    all += prefixed(QStringLiteral("Receipts.Deps"), receipts->hooks());
    all += prefixed(QStringLiteral("EditWatch"), editWatch->hooks());
    all += prefixed(QStringLiteral("Forget.Deps"), forget->hooks());
    all += prefixed(QStringLiteral("Arming.Deps"), arming->hooks());
    all += prefixed(QStringLiteral("Preparing.Deps"), preparing->hooks());
    all += prefixed(QStringLiteral("Listening.Deps"), listening->hooks());
    all += prefixed(QStringLiteral("Race.Deps"), race->hooks());
    all += prefixed(QStringLiteral("CloudStream.Deps"), cloudStream->hooks());
    return all;
}

} // namespace Velto
