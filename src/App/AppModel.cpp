#include "App/AppModel.h"

#include "App/Capabilities.h"
#include "App/NoteReadyNotifier.h"
#include "App/ObservationLoop.h"
#include "App/PaletteHost.h"
#include "App/QuitQuestion.h"
#include "App/SelfTestLaunch.h"
#include "Auth/SessionStore.h"
#include "Backend/APIClient.h"
#include "Design/ReadableTexts.h"
#include "Features/Ask/AskPageHost.h"
#include "Features/Ask/AskStore.h"
#include "Features/Capture/CallSource.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Command/CommandStore.h"
#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Dictation/Keys/KeyPicker.h"
#include "Features/Dictation/Page/DictationPageHost.h"
#include "Features/Dictation/Records/DictationFixtures.h"
#include "Features/Dictation/Records/DictationStore.h"
#include "Features/Dictation/Session/DictationArming.h"
#include "Features/Dictation/Session/DictationController.h"
#include "Features/Integrations/IntegrationsStore.h"
#include "Features/Notes/NotesPage.h"
#include "Features/Notes/NotesStore.h"
#include "Features/Notes/ShapesStore.h"
#include "Features/Onboarding/OnboardingFlow.h"
#include "Features/Onboarding/OnboardingSync.h"
#include "Features/Permissions/Permissions.h"
#include "Features/Settings/Page/SettingsPageHost.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Spotter/SpotterController.h"
#include "Features/Tasks/TasksPage.h"
#include "Features/Tasks/TasksStore.h"
#include "Features/Update/UpdateIslandController.h"
#include "Features/Update/UpdateIslandModel.h"
#include "Features/Update/UpdateStore.h"
#include "Features/Update/UpdateWelcomeModel.h"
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
    m_handovers = std::make_unique<AppHandovers>(*this);
    m_readableWindows = std::make_unique<Design::ReadableWindows>();
    m_shared = std::make_unique<SharedParts>(services, notifications, loginItem, recording);
    m_captureUnit = std::make_unique<CaptureAssembly>(*m_shared, *m_handovers, *m_handovers);
    m_notesUnit = std::make_unique<NotesAssembly>(*m_shared, *m_captureUnit, *m_handovers, *m_handovers);
    m_dictationUnit = std::make_unique<DictationAssembly>(*m_shared, *m_handovers);
    m_askUnit = std::make_unique<AskAssembly>(*m_shared, *m_captureUnit, *m_notesUnit, *m_dictationUnit, *m_handovers,
                                              *m_handovers);
    m_tasksUnit = std::make_unique<TasksAssembly>(*m_shared, *m_notesUnit, *m_handovers);
    m_updatesUnit = std::make_unique<UpdatesAssembly>(*m_shared, *m_captureUnit, *m_handovers);
    m_settingsUnit = std::make_unique<SettingsAssembly>(*m_shared, *m_captureUnit, *m_notesUnit, *m_dictationUnit,
                                                        *m_askUnit, *m_updatesUnit, *m_handovers);
    // The Ask store is shared, so it is made before the root object is
    // whole; its answers read the root object from here on.
    m_shared->ask->setModel(this);
    {
        // What the palette lists and reads; its keys go through the same
        // application-local filter as the key pickers.
        const DictationFiles dictationFiles(services.paths);
        m_paletteHost = std::make_unique<PaletteHost>(*this);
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
    // The pages follow the main window's navigation.
    connect(this, &AppModel::noteRequestChanged, notesHost(), &NotesPageHost::requestChanged);
    connect(this, &AppModel::pageChosenAgain, notesHost(), [host = notesHost()](Page page) {
        if (page == Page::notes)
            emit host->listRequested();
    });
    connect(this, &AppModel::wantsKeyPickerChanged, dictationPageHost(), &DictationPageHost::keyPickerAsked);
    connect(this, &AppModel::settingsTabChanged, settingsHost(), &SettingsPageHost::tabChanged);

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

    // Each loop runs once after construction, then once per main-loop turn
    // after any change of what it watches.
    m_sessionLoop = new ObservationLoop([this] { sessionTurn(); }, this);
    m_sessionLoop->watch(session(), &SessionStore::stateChanged);
    m_updateLoop = new ObservationLoop([this] { updateTurn(); }, this);
    m_updateLoop->watch(updates(), &UpdateStore::phaseChanged);
    m_updateLoop->watch(updates(), &UpdateStore::welcomeOpenChanged);
    m_updateLoop->watch(dictationController()->widget(), &DictationWidget::stateChanged);
    m_updateLoop->watch(capture(), &CaptureStore::stateChanged);
    m_notesLoop = new ObservationLoop([this] { notesTurn(); }, this);
    m_notesLoop->watch(notes(), &NotesStore::notesChanged);
    m_notesLoop->watch(notes(), &NotesStore::unheardChanged);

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
    if (Pages::isWorkspacePage(m_page))
        setPage(Page::notes);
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
    setOpenNoteID(std::nullopt);
    setNoteRequest(std::nullopt);
}

void AppModel::updateTurn()
{
    const bool busy = !dictationController()->widget()->isIdle();
    const bool welcome = updates()->welcomeOpen();
    if (welcome)
        if (const auto offered = updates()->offered())
            updateIsland()->setShownBuild(offered->build);
    const bool quiet = welcome || busy || capture()->active();
    updateIsland()->model()->setInstalls(updates()->installsItself());
    updateIsland()->set(updates()->pending(), quiet);
}

void AppModel::notesTurn()
{
    const QStringList ready = noteReady()->notesChanged(notes()->notes(), notes()->unheard());
    if (!ready.isEmpty())
        spawn(session()->refreshUser());
}

void AppModel::callOpenMain() const
{
    if (m_openMain)
        m_openMain();
}

void AppModel::buildIsland()
{
    m_dictationUnit->buildIsland();
}

void AppModel::setOpenMain(std::function<void()> open)
{
    m_openMain = std::move(open);
    emit openMainChanged();
}

void AppModel::setPage(Page page)
{
    if (m_page == page)
        return;
    m_page = page;
    emit pageChanged();
}

void AppModel::choosePage(Page page)
{
    if (m_page == page)
        emit pageChosenAgain(page);
    else
        setPage(page);
}

void AppModel::setOpenNoteID(std::optional<QString> id)
{
    if (m_openNoteID == id)
        return;
    m_openNoteID = std::move(id);
    emit openNoteIDChanged();
}

void AppModel::openMemberNote(const QString &id)
{
    for (const MemberNote &note : workspace()->memberNotes()) {
        if (note.id != id)
            continue;
        notes()->remember(note.asNoteSummary());
        setNoteRequest(NoteRequest{note.id, std::nullopt, Page::admin});
        setPage(Page::notes);
        return;
    }
}

void AppModel::setNoteRequest(std::optional<NoteRequest> request)
{
    if (m_noteRequest == request)
        return;
    m_noteRequest = std::move(request);
    emit noteRequestChanged();
}

void AppModel::setWantsKeyPicker(bool wants)
{
    if (m_wantsKeyPicker == wants)
        return;
    m_wantsKeyPicker = wants;
    emit wantsKeyPickerChanged();
}

void AppModel::setSettingsTab(SettingsTab tab)
{
    if (m_settingsTab == tab)
        return;
    m_settingsTab = tab;
    emit settingsTabChanged();
}

void AppModel::focusAsk()
{
    if (m_page == Page::notes && m_openNoteID) {
        ask()->setFocusRequest(QUuid::createUuid());
        return;
    }
    setPage(Page::ask);
    ask()->setComposerFocusRequest(QUuid::createUuid());
}

void AppModel::startRecording()
{
    spawn(capture()->start(QStringLiteral("Recording"), std::nullopt, std::nullopt));
}

void AppModel::stopRecording()
{
    spawn(capture()->stop(CaptureStore::StopReason::you));
}

void AppModel::toggleSidebar()
{
    settings()->setSidebarCollapsed(!settings()->sidebarCollapsed());
}

int AppModel::sessionLoopRuns() const { return m_sessionLoop->runs(); }
int AppModel::updateLoopRuns() const { return m_updateLoop->runs(); }
int AppModel::notesLoopRuns() const { return m_notesLoop->runs(); }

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

void AppModel::openTaskNote(const QString &noteId)
{
    setNoteRequest(NoteRequest{noteId, std::nullopt, Page::tasks});
    if (m_page != Page::notes)
        setPage(Page::notes);
}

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
