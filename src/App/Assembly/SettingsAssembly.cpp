#include "App/Assembly/SettingsAssembly.h"

#include "App/Assembly/AskAssembly.h"
#include "App/Assembly/CaptureAssembly.h"
#include "App/Assembly/DictationAssembly.h"
#include "App/Assembly/NotesAssembly.h"
#include "App/Assembly/SharedParts.h"
#include "App/Assembly/UpdatesAssembly.h"
#include "Features/Shell/Navigation.h"
#include "Features/Dictation/Keys/DictationShortcut.h"
#include "App/NoteReadyNotifier.h"
#include "Auth/SessionStore.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Dictation/Keys/KeyPicker.h"
#include "Features/Dictation/Keys/KeySensor.h"
#include "Features/Dictation/Session/DictationController.h"
#include "Features/Notes/NoteText.h"
#include "Features/Notes/NotesStore.h"
#include "Features/Onboarding/OnboardingFlow.h"
#include "Features/Uploads/UploadCenter.h"
#include "Features/Dictation/Records/DictationStore.h"
#include "Features/Dictation/SettingsPane/DictationPane.h"
#include "Features/Onboarding/OnboardingSync.h"
#include "Features/Permissions/Permissions.h"
#include "Features/Settings/Page/SettingsPageHost.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Spotter/SettingsPane/SpotterSettingsPane.h"
#include "Features/Spotter/SpotterController.h"
#include "Features/Update/UpdateFeed.h"
#include "Features/Update/UpdatesGroupModel.h"
#include "Platform/Services.h"
#include "Platform/Windows/WindowSharing.h"

#include <QtCore/QPointer>

namespace Velto {

SettingsAssembly::SettingsAssembly(SharedParts &shared, CaptureAssembly &capture, NotesAssembly &notes,
                                   DictationAssembly &dictation, AskAssembly &ask, UpdatesAssembly &updates,
                                   Navigation &navigation)
    : m_shared(shared), m_capture(capture), m_notes(notes), m_dictation(dictation), m_updates(updates)
{
    onboarding = std::make_unique<OnboardingSync>(shared.api(), shared.clock);

    SettingsPageHost::Deps deps;
    deps.settings = shared.settings.get();
    deps.autostart = &shared.autostart;
    deps.clock = shared.clock;
    deps.urlOpener = shared.services.urlOpener.get();
    deps.web = shared.baseUrls.web;
    deps.updatesGroup = updates.group.get();
    deps.makePermissions = [parts = &shared] { return parts->makePermissions(); };
    // Coroutines of their own, so nothing they hold lives in the lambdas.
    // The store holds a user's dictations: nothing to load while no one is
    // signed in (the page is only shown to a signed-in user).
    deps.refreshDictation = [store = QPointer<DictationStore>(dictation.store.get()),
                             session = QPointer<SessionStore>(shared.session.get())] {
        return [](QPointer<DictationStore> s, bool signedIn) -> QCoro::Task<> {
            if (s && signedIn)
                co_await s->refresh();
        }(store, session && session->user().has_value());
    };
    deps.spotterAllowed = [spotter = ask.spotter.get()] { return spotter->allowed(); };
    deps.navigation = &navigation;
    deps.user = [session = shared.session.get()] { return session->user(); };
    deps.signOut = [session = QPointer<SessionStore>(shared.session.get())] {
        return [](QPointer<SessionStore> s) -> QCoro::Task<> {
            if (s)
                co_await s->signOut();
        }(session);
    };
    deps.versionLabel = [] { return AppVersion::current().label(); };
    deps.dictationPane = dictation.pane.get();
    deps.spotterPane = ask.spotterPane.get();
    deps.shareHidingWorks = shared.sharingLayer->supported();
    host = std::make_unique<SettingsPageHost>(std::move(deps));
    QObject::connect(ask.spotter.get(), &SpotterController::allowedChanged, host.get(),
                     &SettingsPageHost::spotterAllowedChanged);
    QObject::connect(shared.session.get(), &SessionStore::stateChanged, host.get(), &SettingsPageHost::userChanged);
}

SettingsAssembly::~SettingsAssembly() = default;

OnboardingFlowDeps SettingsAssembly::flowDeps() const
{
    OnboardingFlowDeps deps;
    deps.session = m_shared.session.get();
    deps.notes = m_notes.notes.get();
    deps.settings = m_shared.settings.get();
    deps.sync = onboarding.get();
    deps.clock = m_shared.clock;
    deps.makePermissions = [parts = &m_shared] { return parts->makePermissions(); };
    // A coroutine of its own, so nothing it holds lives in the caller's lambda.
    deps.askNotifications = [notifier = QPointer<NoteReadyNotifier>(m_notes.noteReady.get())] {
        return [](QPointer<NoteReadyNotifier> n) -> QCoro::Task<> {
            if (n)
                co_await n->askIfNeeded();
        }(notifier);
    };
    deps.test = testNoteDeps();
    fillStepsDeps(deps);
    // The welcome names the version just installed; the account and ready
    // screens name the web app's host.
    deps.justUpdatedTo = m_updates.justUpdatedTo;
    deps.webHost = NoteText::webHost(m_shared.baseUrls.web);
    deps.armedKey = [dictation = &m_dictation] { return dictation->armedKey(); };
    deps.shortcut = m_dictation.shortcut.get();
    return deps;
}

TestNoteStepDeps SettingsAssembly::testNoteDeps() const
{
    // The test recording is an ordinary one: the app's own capture store,
    // upload queue and notes store, and the notifier told which note the
    // step's ready screen shows.
    TestNoteStepDeps deps;
    deps.capture = m_capture.capture.get();
    deps.uploads = m_capture.uploads.get();
    deps.notes = m_notes.notes.get();
    deps.clock = m_shared.clock;
    deps.showing = [notifier = QPointer<NoteReadyNotifier>(m_notes.noteReady.get())](std::optional<QString> id) {
        if (notifier)
            notifier->setShowing(std::move(id));
    };
    deps.refreshUser = [session = QPointer<SessionStore>(m_shared.session.get())] {
        return [](QPointer<SessionStore> s) -> QCoro::Task<> {
            if (s)
                co_await s->refreshUser();
        }(session);
    };
    deps.webHost = NoteText::webHost(m_shared.baseUrls.web);
    return deps;
}

void SettingsAssembly::fillStepsDeps(OnboardingFlowDeps &deps) const
{
    deps.makeStepPermissions = [parts = &m_shared] { return parts->makePermissions(); };
    const QPointer<DictationController> controller(m_dictation.controller.get());
    deps.grantsChanged = [controller] {
        if (controller)
            controller->grantsChanged();
    };
    VoiceStepDeps &voice = deps.voice;
    voice.settings = m_shared.settings.get();
    voice.sensor = controller->sensor();
    voice.shortcut = m_dictation.shortcut.get();
    voice.widget = controller->widget();
    voice.pickers = m_shared.keyPickers.get();
    voice.start = [controller] {
        if (controller)
            controller->start();
    };
    voice.handle = [controller](bool down) {
        if (controller)
            controller->handle(SensorSignal::key(down ? KeyEdge::down : KeyEdge::up));
    };
    voice.lastResult = [controller]() -> std::optional<VoiceResult> {
        const auto result = controller ? controller->lastResult() : std::nullopt;
        if (!result)
            return std::nullopt;
        return VoiceResult{result->clientKey, result->text, result->words, result->landed};
    };
    // A result is set as a session concludes, which moves the phase and the HUD.
    voice.watchResults = [controller](QObject *context, std::function<void()> then) {
        if (!controller)
            return;
        QObject::connect(controller.data(), &DictationController::phaseChanged, context, then);
        QObject::connect(controller->widget(), &DictationWidget::stateChanged, context, then);
    };
}

} // namespace Velto
