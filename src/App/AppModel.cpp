#include "App/AppModel.h"

#include "App/Assembly/Handovers.h"
#include "App/Navigation.h"
#include "App/NoteReadyNotifier.h"
#include "App/ObservationLoop.h"
#include "App/PaletteHost.h"
#include "App/QuitQuestion.h"
#include "App/SelfTestLaunch.h"
#include "Auth/SessionStore.h"
#include "Backend/APIClient.h"
#include "Design/ReadableTexts.h"
#include "Features/Ask/AskStore.h"
#include "Features/Capture/CallSource.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Command/CommandStore.h"
#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Keys/KeyPicker.h"
#include "Features/Dictation/Records/DictationFixtures.h"
#include "Features/Dictation/Records/DictationStore.h"
#include "Features/Dictation/Session/DictationArming.h"
#include "Features/Dictation/Session/DictationController.h"
#include "Features/Integrations/IntegrationsStore.h"
#include "Features/Notes/NotesStore.h"
#include "Features/Notes/ShapesStore.h"
#include "Features/Onboarding/OnboardingFlow.h"
#include "Features/Onboarding/OnboardingSync.h"
#include "Features/Permissions/Permissions.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Spotter/SpotterController.h"
#include "Features/Tasks/TasksPage.h"
#include "Features/Tasks/TasksStore.h"
#include "Features/Update/UpdateStore.h"
#include "Features/Uploads/UploadCenter.h"
#include "Features/Uploads/UploadGate.h"
#include "Features/Workspace/WorkspaceStore.h"
#include "Platform/Cursor/CursorStack.h"
#include "Platform/Environment.h"
#include "Platform/Keys/QtLocalKeyMonitor.h"
#include "Platform/Keys/SessionKind.h"
#include "Platform/Lifecycle/ApplicationHost.h"
#include "Platform/Services.h"
#include "Platform/UserDefaults.h"

#include <QtCore/QThreadPool>
#include <QtCore/QTimer>

namespace Velto {

AppModel::AppModel(Platform::Services &services, Platform::Notifications &notifications, Platform::LoginItem &loginItem,
                   RecordingHardware *recording, QObject *parent)
    : QObject(parent)
{
    // Each feature is built whole, with what it hands over to another going
    // through the hand-overs; the order is the order of need.
    m_readableWindows = std::make_unique<Design::ReadableWindows>();
    m_shared = std::make_unique<SharedParts>(services, notifications, loginItem, recording);
    Navigation &navigation = *m_shared->navigation;
    m_handovers = std::make_unique<AppHandovers>(navigation);
    m_captureUnit = std::make_unique<CaptureAssembly>(*m_shared, *m_handovers, *m_handovers);
    m_notesUnit = std::make_unique<NotesAssembly>(*m_shared, *m_captureUnit, *m_handovers, navigation);
    // Uploads and notes each hand over to the other: the hand-overs reach
    // both once both are made.
    m_handovers->receive(uploads(), noteReady(), notes());
    m_dictationUnit = std::make_unique<DictationAssembly>(*m_shared, navigation);
    m_askUnit = std::make_unique<AskAssembly>(*m_shared, *m_captureUnit, *m_notesUnit, *m_dictationUnit, navigation,
                                              *m_handovers);
    m_tasksUnit = std::make_unique<TasksAssembly>(*m_shared, *m_captureUnit, *m_notesUnit, navigation);
    m_updatesUnit = std::make_unique<UpdatesAssembly>(*m_shared, *m_captureUnit, *m_dictationUnit, navigation);
    m_settingsUnit = std::make_unique<SettingsAssembly>(*m_shared, *m_captureUnit, *m_notesUnit, *m_dictationUnit,
                                                        *m_askUnit, *m_updatesUnit, navigation);
    {
        // What the palette lists and reads; its keys go through the same
        // application-local filter as the key pickers.
        const DictationFiles dictationFiles(services.paths);
        m_paletteHost = std::make_unique<PaletteHost>(PaletteHost::Parts{
            navigation, *m_captureUnit, *settings(), *ask(), *spotter(), *session()});
        m_quitQuestion = std::make_unique<QuitQuestion>();
        m_paletteFixtures =
            std::make_unique<DictationFixtureStore>(dictationFiles, nullptr, m_shared->dictationLog.get());
        CommandStore::Deps deps;
        deps.notes = notes();
        deps.dictation = dictation();
        deps.capture = capture();
        deps.settings = settings();
        deps.workspace = workspace();
        deps.loginItem = &loginItem;
        deps.dictationRoot = dictationFiles.root();
        // "the web" for an address with no name a user would know (the
        // stand-in's 127.0.0.1).
        deps.webHost = Backend::webPlace(m_shared->baseUrls.web);
        deps.tile = [index = m_shared->callSources.get()](const NoteSummary &n) {
            return CallSource::tile(n.id, n.meetingPlatform, n.source, n.title, index);
        };
        deps.keys = m_shared->localKeys.get();
        deps.clock = m_shared->clock;
        deps.host = m_paletteHost.get();
        deps.clipboard = m_shared->clipboard.get();
        deps.urlOpener = services.urlOpener.get();
        deps.webBase = m_shared->baseUrls.web;
        deps.trace = [controller = dictationController()] { return controller ? controller->trace() : nullptr; };
        deps.fixtures = m_paletteFixtures.get();
        m_command = std::make_unique<CommandStore>(m_shared->api(), std::move(deps), this);
    }
    launch();
}

AppModel::~AppModel() = default;

void AppModel::launch()
{
    // The call-source index is read from every recording's metadata: off the
    // main thread, at low priority.
    m_shared->callSources->setRoot(uploads()->root());
    QThreadPool::globalInstance()->start(
        [index = m_shared->callSources, root = uploads()->root()] { index->reload(root); }, -1);

    QPointer<AppModel> self(this);
    const int keepDays = settings()->keepDays();
    spawn([](QPointer<AppModel> model, int days) -> QCoro::Task<> {
        if (!model)
            co_return;
        co_await model->capture()->recoverAtLaunch();
        if (!model)
            co_return;
        co_await model->uploads()->launch(days);
    }(self, keepDays));

    updates()->start();

    // The session loop runs once after construction, then once per main-loop
    // turn after any change of the session (the notes' and the update
    // island's loops are their units').
    m_sessionLoop = new ObservationLoop([this] { sessionTurn(); }, this);
    m_sessionLoop->watch(session(), &SessionStore::stateChanged);

    Platform::Services &services = m_shared->services;
    SelfTestParts selfTests{dictationController(), m_dictationUnit->mic.get(), m_shared->systemKeys->poster.get(),
                            m_shared->clock, m_shared->screens.get(), m_shared->dictationLog.get(),
                            dictationController()->files(), services.environment->arguments(), {}};
    selfTests.settings = settings();
    selfTests.draft = m_dictationUnit->localDraft.get();
    selfTests.permissions = permissionProbe();
    selfTests.typing = dictationTyping();
    // The quit path is given by main after this constructor, so a self-test
    // that ends at once quits from the event loop, once main has given it.
    selfTests.quit = [self] {
        QTimer::singleShot(0, self, [self] {
            if (self && self->m_quit)
                self->m_quit();
        });
    };
    selfTests.signedIn = [session = QPointer<SessionStore>(session())] {
        return session && session->state() == SessionStore::State::SignedIn;
    };
    selfTests.liveWords = m_shared->liveWords();
    launchSelfTests(std::move(selfTests));
}

void AppModel::sessionTurn()
{
    const auto user = session()->user();
    if (session()->state() != SessionStore::State::SignedIn || !user) {
        signedOutSteps();
        return;
    }
    if (m_signedInAs != user->id) {
        // Another user signed in with no signed-out turn between (both
        // changes came within one turn): the last user's state goes first.
        if (m_signedInAs)
            signedOutSteps();
        m_signedInAs = user->id;
        dictationController()->start();
        spawn(spotter()->signedIn());
        uploads()->gate().setSignedIn(true);
        uploads()->kick();
        spawn(workspace()->load());
    }
    // The server learns once per user and run that the first-run flow was
    // finished on this machine.
    if (m_shared->defaults && m_shared->defaults->boolValue(QStringLiteral("onboardingDone")) && user->onboarded == false)
        onboarding()->markCompleted(user->id);
}

std::unique_ptr<Permissions> AppModel::makePermissions() const
{
    return m_shared->makePermissions();
}

OnboardingFlowDeps AppModel::onboardingFlowDeps() const
{
    return m_settingsUnit->flowDeps();
}

void AppModel::signedOutSteps()
{
    if (m_signedInAs)
        forgetUser();
    m_signedInAs.reset();
    onboarding()->reset();
    uploads()->gate().setSignedIn(false);
    if (dictationController()->armed())
        dictationController()->stop();
    dictationController()->watchSignedOut();
    spotter()->signedOut();
    workspace()->reset();
    integrations()->reset();
    tasks()->reset();
    shapes()->reset();
    ask()->reset();
    if (Pages::isWorkspacePage(navigation()->page()))
        navigation()->setPage(Page::notes);
}

void AppModel::forgetUser()
{
    // What only a signed-in user's session fills. Cleared when leaving that
    // user rather than on every signed-out turn, so that a notes refresh or
    // a ready-note watch begun while the session is still being restored
    // survives the restore.
    notes()->reset();
    m_command->reset();
    noteReady()->watching.clear();
    noteReady()->setShowing(std::nullopt);
    navigation()->forgetNote();
}

void AppModel::buildIsland()
{
    m_dictationUnit->buildIsland();
}

void AppModel::openMemberNote(const QString &id)
{
    m_notesUnit->openMemberNote(id);
}

void AppModel::startRecording()
{
    m_captureUnit->startRecording();
}

void AppModel::stopRecording()
{
    m_captureUnit->stopRecording();
}

void AppModel::toggleSidebar()
{
    settings()->setSidebarCollapsed(!settings()->sidebarCollapsed());
}

int AppModel::sessionLoopRuns() const { return m_sessionLoop->runs(); }
int AppModel::updateLoopRuns() const { return m_updatesUnit->loop->runs(); }
int AppModel::notesLoopRuns() const { return m_notesUnit->loop->runs(); }

// --- Tasks board (begin)
QObject *AppModel::tasksStoreObject() const
{
    return tasks();
}

QObject *AppModel::cursorsObject() const
{
    return cursors();
}

// --- Integrations page (begin)
void AppModel::setApplicationHost(Platform::ApplicationHost *host)
{
    QObject *held = host;
    if (m_applicationHost == held)
        return;
    m_applicationHost = held;
    spotter()->setHost(host);
    emit applicationHostChanged();
}

QObject *AppModel::applicationHostObject() const
{
    return m_applicationHost.data();
}
// --- Integrations page (end)

QObject *AppModel::tasksHostObject() const
{
    return tasksHost();
}
// --- Tasks board (end)

bool AppModel::dictateFromShortcut()
{
    DictationController *controller = dictationController();
    return controller && controller->arming() && controller->arming()->toggle();
}

} // namespace Velto

#include "moc_AppModel.cpp"
