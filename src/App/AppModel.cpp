#include "App/AppModel.h"

#include "App/Assembly/Handovers.h"
#include "App/Assembly/SessionSteps.h"
#include "Features/Shell/Navigation.h"
#include "App/ObservationLoop.h"
#include "App/RootViewModel.h"
#include "App/SelfTestLaunch.h"
#include "App/ShellModel.h"
#include "Auth/SessionStore.h"
#include "Design/ReadableTexts.h"
#include "Features/Capture/CallSource.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Session/DictationController.h"
#include "Features/Onboarding/OnboardingFlow.h"
#include "Features/Permissions/Permissions.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Spotter/SpotterController.h"
#include "Features/Tasks/TasksPage.h"
#include "Features/Tasks/TasksStore.h"
#include "Features/Update/UpdateStore.h"
#include "Features/Uploads/UploadCenter.h"
#include "Platform/Cursor/CursorStack.h"
#include "Platform/Environment.h"
#include "Platform/Keys/SessionKind.h"
#include "Platform/Lifecycle/ApplicationHost.h"
#include "Platform/Services.h"

#include <QtCore/QThreadPool>
#include <QtCore/QTimer>

#include <utility>

namespace Velto {

AppModel::AppModel(Platform::Services &services, Platform::Notifications &notifications, Platform::Autostart &autostart,
                   RecordingHardware *recording, QObject *parent)
    : QObject(parent)
{
    // Each feature is built whole, with what it hands over to another going
    // through the hand-overs; the order is the order of need.
    m_readableWindows = std::make_unique<Design::ReadableWindows>();
    m_shared = std::make_unique<SharedParts>(services, notifications, autostart, recording);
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
    // The palette reads every feature, so it comes after them.
    m_paletteUnit = std::make_unique<PaletteAssembly>(*m_shared, *m_captureUnit, *m_notesUnit, *m_dictationUnit,
                                                      *m_askUnit, navigation);
    ShellModel::Parts shell;
    shell.navigation = &navigation;
    shell.settings = settings();
    shell.workspace = workspace();
    shell.command = command();
    shell.updates = updates();
    shell.ask = ask();
    shell.session = session();
    shell.capture = capture();
    shell.integrations = integrations();
    shell.updateWelcome = updateWelcome();
    shell.notesHost = notesHost();
    shell.askHost = askHost();
    shell.dictationPageHost = dictationPageHost();
    shell.settingsHost = settingsHost();
    shell.tasksHost = m_tasksUnit->host.get();
    shell.cursors = m_shared->cursors.get();
    shell.recording = m_captureUnit.get();
    shell.memberNotes = m_notesUnit.get();
    m_shell = std::make_unique<ShellModel>(shell);
    launch();
    // Last, as the window made it after the root: the first run it may show
    // at once starts with every step in place.
    RootViewModel::Parts root;
    root.session = session();
    root.updates = updates();
    root.defaults = m_shared->defaults;
    root.spotter = spotter();
    root.onboarding = onboarding();
    root.navigation = &navigation;
    root.flow = m_settingsUnit->flowDeps();
    m_rootView = std::make_unique<RootViewModel>(std::move(root));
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

    // The session steps run once after construction, then once per
    // main-loop turn after any change of the session (the notes' and the update
    // island's loops are their units').
    m_sessionSteps = std::make_unique<SessionSteps>(SessionSteps::Parts{
        *session(), *onboarding(), *uploads(), *dictationController(), *spotter(), *workspace(), *integrations(),
        *tasks(), *shapes(), *ask(), *notes(), *command(), *noteReady(), *navigation(), m_shared->defaults});

    Platform::Services &services = m_shared->services;
    SelfTestParts selfTests{dictationController(),
                            m_dictationUnit->mic.get(),
                            m_shared->systemKeys->poster.get(),
                            m_shared->clock,
                            m_shared->screens.get(),
                            m_shared->dictationLog.get(),
                            dictationController()->files(),
                            services.environment->arguments(),
                            {}};
    selfTests.settings = settings();
    selfTests.draft = m_dictationUnit->localDraft.get();
    selfTests.permissions = m_shared->permissionProbe.get();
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

std::unique_ptr<Permissions> AppModel::makePermissions() const
{
    return m_shared->makePermissions();
}

void AppModel::buildIsland()
{
    m_dictationUnit->buildIsland();
}

TrayMenuModel::Parts AppModel::trayMenuParts() const
{
    TrayMenuModel::Parts parts;
    parts.navigation = navigation();
    parts.session = session();
    parts.settings = settings();
    parts.capture = capture();
    parts.recording = m_captureUnit.get();
    parts.meetings = meetings();
    parts.uploads = uploads();
    parts.updates = updates();
    parts.spotter = spotter();
    parts.dictationController = dictationController();
    parts.dictationTyping = dictationTyping();
    parts.dictationLog = &dictationLog();
    return parts;
}

int AppModel::sessionLoopRuns() const
{
    return m_sessionSteps->runs();
}
int AppModel::updateLoopRuns() const
{
    return m_updatesUnit->loop->runs();
}
int AppModel::notesLoopRuns() const
{
    return m_notesUnit->loop->runs();
}

void AppModel::setApplicationHost(Platform::ApplicationHost *host)
{
    if (m_shell->applicationHost() == host)
        return;
    spotter()->setHost(host);
    m_shell->setApplicationHost(host);
}

} // namespace Velto

#include "moc_AppModel.cpp"
