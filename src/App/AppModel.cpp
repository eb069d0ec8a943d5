#include "App/AppModel.h"

#include "App/Capabilities.h"
#include "App/NoteReadyNotifier.h"
#include "App/ObservationLoop.h"
#include "App/PaletteHost.h"
#include "Auth/SessionStore.h"
#include "Backend/APIClient.h"
#include "Design/PlatformIcons.h"
#include "Design/Theme.h"
#include "Features/Ask/AskStore.h"
#include "Features/Capture/CallSource.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Capture/HandleController.h"
#include "Features/Capture/HandleView.h"
#include "Features/Permissions/Permissions.h"
#include "Backend/APIWarmth.h"
#include "Platform/Dialogs/FileSaveDialog.h"
#include "Platform/Keys/QtLocalKeyMonitor.h"
#include "Platform/Windows/Compositing.h"
#include "Platform/Windows/EdgePanel.h"
#include "Platform/Windows/X11Windows.h"
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include "Features/Uploads/LiveUploadTransport.h"
#include "Features/Capture/RecordingFiles.h"
#include "Features/Capture/RecordingHardware.h"
#include "Features/Uploads/UploadCenter.h"
#include "Features/Uploads/UploadGate.h"
#include "Features/Command/CommandStore.h"
#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Dictation/HUD/IslandController.h"
#include "Features/Dictation/HUD/IslandViews.h"
#include "Features/Dictation/Keys/KeyPicker.h"
#include "Features/Dictation/Page/DictationSamples.h"
#include "Features/Dictation/Records/DictationStore.h"
#include "Features/Dictation/Records/DictationSync.h"
#include "App/SelfTestLaunch.h"
#include "Features/Dictation/Format/Polish.h"
#include "Features/Dictation/Circle/CircleTrail.h"
#include "Features/Dictation/Session/DictationCircles.h"
#include "Features/Dictation/Records/DictationFixtures.h"
#include "Features/Dictation/Cloud/StreamOpener.h"
#include "Features/Dictation/Session/DictationController.h"
#include "Features/Dictation/Keys/KeySensor.h"
#include "Features/Dictation/Focus/AccessibilityWake.h"
#include "Features/Dictation/Session/DictationTyping.h"
#include "Features/Dictation/Insert/Inserter.h"
#include "Backend/Backend.h"
#include "Features/Dictation/Cloud/CloudStream.h"
#include "Platform/WebSocket/WebSocket.h"
#include "Features/Dictation/Speech/LocalDraft.h"
#include "Features/Dictation/Mic/DictationMic.h"
#include "Platform/Apps/AppIcons.h"
#include "Platform/Accessibility/X11RunningApps.h"
#include "Platform/Language/Cld2LanguageRecognizer.h"
#include "Platform/Screen/X11ScreenGrabber.h"
#include "Platform/Tones/PulseToneOutput.h"
#include "Features/Integrations/IntegrationsStore.h"
#include "Platform/Lifecycle/ApplicationHost.h"
#include "Design/ScreenCapture.h"
#include "Features/Capture/SystemTap.h"
#include "Features/Meetings/CallPromptPanel.h"
#include "Features/Meetings/MeetingDetector.h"
#include "Features/Meetings/MeetingSenses.h"
#include "Platform/Accessibility/AtspiDesktop.h"
#include "Platform/Accessibility/BrowserWindows.h"
#include "Platform/Clipboard/SystemClipboard.h"
#include "Platform/Screen/QtScreens.h"
#include "Platform/Screen/Ticker.h"
#include "Platform/Windows/FloatingPanel.h"
#include "Features/Capture/MeetingLog.h"
#include "Features/Notes/AudioPlayer.h"
#include "Features/Notes/NotesPage.h"
#include "Platform/FileReveal/FileReveal.h"
#include "Features/Ask/AskPageHost.h"
#include "Features/Dictation/Page/DictationPageHost.h"
#include "Features/Notes/NotesStore.h"
#include "Platform/Dialogs/OpenDialog.h"
#include "Features/Notes/ShapesStore.h"
#include "Features/Onboarding/OnboardingFlow.h"
#include "Features/Notes/NoteText.h"
#include "Features/Onboarding/OnboardingSync.h"
#include "Features/Settings/Store/ScreenShareSettings.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Settings/Page/SettingsPageHost.h"
#include "Features/Dictation/SettingsPane/DictationPane.h"
#include "Features/Spotter/ServiceProactiveEngine.h"
#include "Features/Spotter/SettingsPane/SpotterSettingsPane.h"
#include "Features/Spotter/SpotterController.h"
#include "Features/Spotter/SpotterScreen.h"
#include "Features/Spotter/SpotterPanelModel.h"
#include "Platform/Keys/HotKeys.h"
#include "Platform/Keys/PortalChord.h"
#include "Platform/Keys/X11KeySource.h"
#include "Features/Tasks/TasksPage.h"
#include "Features/Tasks/TasksStore.h"
#include "Platform/Cursor/CursorStack.h"
#include "Features/Update/UpdateIslandController.h"
#include "Features/Update/UpdateIslandModel.h"
#include "Features/Update/UpdateReceipt.h"
#include "Features/Update/LinuxUpdateInstaller.h"
#include "Features/Update/UpdateStore.h"
#include "Features/Update/UpdateIslandViews.h"
#include "Features/Update/UpdateWelcomeModel.h"
#include "Features/Update/UpdatesGroupModel.h"
#include "Features/Workspace/WorkspaceStore.h"
#include "Platform/Clock.h"
#include "Platform/Audio/MicPermission.h"
#include "Platform/Audio/PulseCapture.h"
#include "Platform/Audio/SleepWatch.h"
#include "Platform/Environment.h"
#include "Platform/Keys/SessionKind.h"
#include "Platform/Permissions/SystemPermissionProbe.h"
#include "Platform/Speech/MoonshineRecognizer.h"
#include "Platform/Services.h"
#include "Platform/UserDefaults.h"
#include "Platform/UrlOpener.h"

#include <QtCore/QDebug>
#include <QtCore/QCoreApplication>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>

namespace Velto {

namespace {

// What a live-words stream of the app runs on (the recorder's, Spotter's ears).
LiveWords::Deps liveWordsOn(APIClient api, Platform::WebSockets *sockets, Platform::Clock *clock, QUrl speech,
                            DictationLog *log)
{
    LiveWords::Deps words;
    words.token = LiveWords::tokenFrom(std::move(api));
    words.sockets = sockets;
    words.clock = clock;
    words.speechBase = std::move(speech);
    words.log = [log](const QString &line) { log->append(line); };
    return words;
}

// Fills a floating panel's window with a view bound to `model`, sized to the
// window as it grows and shrinks. A view that does not load leaves the panel
// empty rather than taking the app down.
void showView(Platform::EdgeWindow &window, QQmlEngine *engine, const QString &url, QObject *model)
{
    QQmlComponent component(engine, QUrl(url));
    if (!component.isReady()) {
        qWarning().noquote() << "panel view" << url << "did not load:" << component.errorString();
        return;
    }
    auto *item = qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(model)}}));
    if (!item)
        return;
    item->setParent(&window);
    item->setParentItem(window.contentItem());
    const auto fit = [item, &window] { item->setSize(window.size()); };
    QObject::connect(&window, &QWindow::widthChanged, item, fit);
    QObject::connect(&window, &QWindow::heightChanged, item, fit);
    fit();
}

// Spotter's global keys on Wayland: the desktop holds them, offered once
// with what the key map holds.
std::unique_ptr<Platform::Keys::HotKeys> spotterPortalKeys(Platform::Keys::WaylandKeySource &source,
                                                           QPointer<SpotterKeyMap> keys)
{
    const auto id = &SpotterController::hotKeyId;
    return source.createHotKeys(
        {{id(SpotterAction::toggle), QStringLiteral("toggle"), QStringLiteral("Show or hide Velto Spotter")},
         {id(SpotterAction::listen), QStringLiteral("listen"), QStringLiteral("Start or stop Spotter listening")},
         {id(SpotterAction::ask), QStringLiteral("ask"), QStringLiteral("Ask Spotter about the screen")}},
        [keys](int hotKey) -> std::optional<std::pair<int, quint32>> {
            for (SpotterAction action : spotterActions) {
                const SpotterShortcut s = keys ? keys->shortcut(action) : SpotterKeyMap::defaultShortcut(action);
                if (SpotterController::hotKeyId(action) == hotKey && s.keyCode)
                    return std::pair{int(*s.keyCode), s.modifiers};
            }
            return std::nullopt;
        });
}

} // namespace

AppModel::AppModel(Platform::Services &services, Platform::Notifications &notifications, Platform::LoginItem &loginItem,
                   RecordingHardware *recording, QObject *parent)
    : QObject(parent), m_defaults(services.defaults.get()), m_capabilities(Capabilities::read(*services.environment))
    , m_baseUrls(Backend::BaseUrls::from(*services.environment))
{
    // Said once, at start: an address asked for in plain http is not used.
    for (const QString &notice : m_baseUrls.notices)
        qWarning().noquote() << notice;
    const DictationFiles dictationFiles(services.paths);
    m_dictationLog = std::make_unique<DictationLog>(dictationFiles.log());
    const RecordingFiles recordingFiles(services.paths);
    m_meetingLog = std::make_unique<MeetingLog>(services.paths);
    m_callSources = std::make_shared<CallSource::Index>();
    m_localKeys = std::make_unique<Platform::Keys::QtLocalKeyMonitor>();
    m_keyPickers = std::make_unique<KeyPickerActivity>(*m_localKeys);
    m_sharingLayer = std::make_unique<Platform::LinuxWindowSharingLayer>();
    m_screenShare = std::make_unique<Design::ScreenShareVisibility>(*m_sharingLayer);
    m_icons = std::make_unique<Design::PlatformIcons>(std::make_unique<Design::SystemPictureLoader>());

    // Every store gets a client of its own; each reads the token from the
    // keychain for every request.
    auto api = [this, &services] { return APIClient(m_baseUrls, services.http.get(), services.keychain.get()); };

    m_session = std::make_unique<SessionStore>(api(), *services.keychain, *services.urlOpener, *services.random,
                                               *services.clock, services.linkScheme.get());
    m_settings = std::make_unique<Settings>(services.defaults.get(), &loginItem);
    m_screenShareSettings = std::make_unique<ScreenShareSettings>(*m_settings, *m_screenShare);
    {
        // Where a note came from when the service names no platform: the
        // local recording's source, else what its title names.
        LocalOrigins origins;
        origins.recording = [index = m_callSources.get()](const QString &id) -> std::optional<NotePlatform> {
            if (const auto source = index->known(id))
                return source->platform;
            return std::nullopt;
        };
        origins.title = [](const QString &title) -> std::optional<NotePlatform> {
            if (const auto source = CallSource::fromTitle(title))
                return source->platform;
            return std::nullopt;
        };
        m_notes = std::make_unique<NotesStore>(api(), services.clock.get(), std::move(origins));
    }
    m_dictation = std::make_unique<DictationStore>(
        m_capabilities.sampleHistory()
            ? std::optional(DictationSamples::sessions(services.clock->now(), QTimeZone::systemTimeZone()))
            : std::nullopt,
        DictationStore::Operations::fromApi(api()));
    m_player = std::make_unique<AudioPlayer>();
    m_command = std::make_unique<CommandStore>(api());
    m_ask = std::make_unique<AskStore>(api());
    m_workspace = std::make_unique<WorkspaceStore>(api());
    m_onboarding = std::make_unique<OnboardingSync>(api(), services.clock.get());
    m_noteReady = std::make_unique<NoteReadyNotifier>(&notifications);
    m_integrations = std::make_unique<IntegrationsStore>(api(), services.urlOpener.get(), services.clock.get());
    m_tasks = std::make_unique<TasksStore>(api(), services.clock.get());
    m_tasksHost = std::make_unique<TasksPageHost>(TasksPageDeps{
        m_tasks.get(), m_notes.get(), services.urlOpener.get(), services.clock.get(),
        [this] { return m_session->user(); }, [this](const QString &id) { openTaskNote(id); },
        [this] { startRecording(); }, m_baseUrls.web});
    connect(m_session.get(), &SessionStore::stateChanged, m_tasksHost.get(), &TasksPageHost::userChanged);
    m_cursors = std::make_unique<Platform::OverrideCursorStack>();
    m_shapes = std::make_unique<ShapesStore>(api(), services.clock.get());
    {
        CaptureStore::Deps deps;
        deps.root = recordingFiles.root();
        deps.clock = services.clock.get();
        deps.defaults = services.defaults.get();
        deps.hardware.clock = services.clock.get();
        deps.hardware.log = m_meetingLog.get();
        if (recording) {
            deps.hardware.mic = &recording->mic;
            deps.hardware.system = &recording->system;
            deps.hardware.files = &recording->files;
            deps.mic = &recording->permission;
            deps.sleep = &recording->sleep;
            deps.sensors = &recording->sensors;
            // Live words of both sides, each on its own speech socket.
            m_liveSockets = std::make_unique<Platform::SystemWebSockets>();
            deps.words = liveWordsOn(api(), m_liveSockets.get(), services.clock.get(), m_baseUrls.speech,
                                     m_dictationLog.get());
        }
        m_capture = std::make_unique<CaptureStore>(std::move(deps), m_settings.get());
    }
    {
        UploadCenter::Deps deps;
        deps.networkPath = services.networkPath.get();
        // The queue's dates and retry waits follow the app's clock; the
        // five-minute ticker keeps to the system's, so it never stands among
        // the waits a test moves the clock for.
        deps.queue.clock = services.clock.get();
        deps.queue.callSources = m_callSources.get();
        deps.logsDir = services.paths.logsDir;
        m_uploads = std::make_unique<UploadCenter>(recordingFiles.root(),
                                                   std::make_shared<LiveUploadTransport>(api(), 30.0), std::move(deps));
    }
    {
        m_compositing = std::make_unique<Platform::SystemCompositing>();
        m_screens = std::make_unique<Platform::QtScreenSource>();
        m_cardTicker = std::make_unique<Platform::QtTicker>();
        m_panels = std::make_unique<Platform::WindowPanels>(CallPromptPanel::maker(m_screenShare.get()),
                                                            floatingLook(Design::Theme::dialogFill()));
        m_panelEngine = std::make_unique<QQmlEngine>();
        m_panelEngine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        Design::PlatformIcons::lendTo(*m_panelEngine, m_icons.get());
        if (recording) {
            m_browserWindows = std::make_unique<Platform::Accessibility::AtspiBrowserWindows>();
            m_desktop = std::make_unique<Platform::Accessibility::AtspiDesktop>();
            m_meetingSenses = std::make_unique<SystemMeetingSenses>(
                recording->sensors, *m_browserWindows, recording->permission,
                [desktop = m_desktop.get()] { return desktop->frontmost(); });
        }
        MeetingDetector::Deps deps;
        deps.clock = services.clock.get();
        deps.log = m_meetingLog.get();
        deps.senses = m_meetingSenses.get();
        deps.prompt.clock = services.clock.get();
        deps.prompt.screens = m_screens.get();
        deps.prompt.ticker = m_cardTicker.get();
        deps.prompt.panels = m_panels.get();
        deps.prompt.engine = m_panelEngine.get();
        deps.prompt.icons = CallSourceBadge::installedIcons(*m_icons);
        deps.prompt.systemAudioDenied = [defaults = services.defaults.get()] {
            return currentSystemAudioGrant(*defaults) == SystemAudioGrant::denied;
        };
        deps.prompt.hiddenInShares = [sharing = m_screenShare.get()] { return sharing->meetingPanelsHidden(); };
        m_meetings = std::make_unique<MeetingDetector>(std::move(deps));
    }
    {
        // The update island sits at the screen's top edge, which only X11
        // lets a client reach; elsewhere its rules run without a window.
        UpdateIslandController::Deps deps;
        deps.clock = services.clock.get();
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            m_updateIslandScreens = std::make_unique<Platform::QtIslandScreens>(*m_screens);
            m_updateIslandPanels = std::make_unique<Platform::WindowPanels>(Platform::WindowPanels::WindowMaker{},
                                                                            floatingLook(Qt::black));
            m_updateIslandTicker = std::make_unique<Platform::QtTicker>();
            m_updateIslandViews = std::make_unique<UpdateIslandViews>(m_panelEngine.get());
            deps.screens = m_updateIslandScreens.get();
            deps.panels = m_updateIslandPanels.get();
            deps.ticker = m_updateIslandTicker.get();
            deps.makeView = [views = m_updateIslandViews.get()](UpdateIslandModel *model, QSizeF size) {
                return views->make(model, size);
            };
        }
        m_updateIsland = std::make_unique<UpdateIslandController>(std::move(deps));
    }
    m_justUpdatedTo = UpdateReceipt::take(services.paths);
    m_systemKeys = std::make_unique<Platform::Keys::SystemKeys>(
        Platform::Keys::systemKeys(*services.environment, *services.clock));
    if (Platform::Keys::KeyboardLayout *layout = m_systemKeys->layout.get()) {
        // Where right Alt is AltGr the default key moves to right Ctrl, and
        // back when the layout changes again; a chosen key stays.
        auto followLayout = [settings = m_settings.get(), layout] {
            settings->setDefaultDictationKey(DictationKeys::platformDefault(layout->rightAltTypes()));
        };
        connect(layout, &Platform::Keys::KeyboardLayout::changed, m_settings.get(), followLayout);
        followLayout();
    }
    m_micPermission = std::make_unique<Platform::DesktopMicPermission>();
    m_flowClock = services.clock.get();
    m_flowMic = recording ? static_cast<Platform::MicPermission *>(&recording->permission) : m_micPermission.get();
    m_recognizer = std::make_unique<Platform::MoonshineRecognizer>();
    m_localDraft = std::make_unique<LocalDraft>(m_recognizer.get(), *services.clock, *m_dictationLog,
                                                LocalDraft::Options{m_capabilities.forceLegacy()});
    wireHandle(services);
    DictationController::Deps dictationDeps{dictationFiles};
    dictationDeps.log = m_dictationLog.get();
    dictationDeps.clock = services.clock.get();
    dictationDeps.keys = m_systemKeys->source.get();
    dictationDeps.keyPickers = m_keyPickers.get();
    dictationDeps.defaults = services.defaults.get();
    dictationDeps.api = api();
    m_apiWarmth = std::make_unique<ProcessWarmth>();
    dictationDeps.warmth = m_apiWarmth.get();
    dictationDeps.draft = m_localDraft.get();
    dictationDeps.legacyDraft = m_capabilities.forceLegacy();
    dictationDeps.mic = m_micPermission.get();
    m_appIcons = std::make_unique<Platform::Apps::DesktopEntryIcons>();
    m_screenGrabber = std::make_unique<Platform::X11ScreenGrabber>(*services.clock);
    if (recording) {
        // The running app reads this session's permissions; the dictation
        // controller's own holder reads its microphone and opens settings
        // through the same probe.
        m_permissionProbe = std::make_unique<Platform::SystemPermissionProbe>(
            m_systemKeys->source.get(), m_systemKeys->poster.get(), m_screenGrabber.get());
        m_probeMic = std::make_unique<Platform::ProbeMicPermission>(*m_permissionProbe);
        dictationDeps.mic = m_probeMic.get();
        dictationDeps.opener = [probe = m_permissionProbe.get()](Permissions::Panel panel) {
            using Pane = Platform::PermissionProbe::Pane;
            return probe->openSettings(panel == Permissions::Panel::microphone ? Pane::microphone
                                                                             : Pane::accessibility);
        };
        m_askSystemAudio = [backend = &recording->system, clock = services.clock.get()] {
            return SystemTap::ask(*backend, *clock);
        };
        // The dictation key arms on the Accessibility the menu and the
        // onboarding show.
        m_dictationPermissions = makePermissions();
        dictationDeps.permissions = m_dictationPermissions.get();
    }
    m_languageRecognizer = std::make_unique<Platform::Language::Cld2LanguageRecognizer>();
    m_dictationCapture = std::make_unique<Platform::PulseCaptureBackend>();
    m_dictationInput = std::make_unique<Platform::PulseInputReader>();
    m_dictationSleep = std::make_unique<Platform::LogindSleepWatch>();
    m_dictationMic = std::make_unique<DictationMic>(DictationMic::Hardware{
        m_dictationCapture.get(), m_dictationInput.get(), m_micPermission.get(), m_dictationSleep.get(),
        services.clock.get()}, *m_dictationLog);
    dictationDeps.microphone = m_dictationMic.get();
    dictationDeps.grabber = m_screenGrabber.get();
    dictationDeps.languages = m_languageRecognizer.get();
    dictationDeps.capabilitiesLine = m_capabilities.line();
    dictationDeps.widget.icons = m_appIcons.get();
    dictationDeps.widget.makeTones = [] { return std::make_unique<Platform::PulseToneOutput>(); };
    if (recording) {
        // The running app types dictations into the focused field.
        m_dictationTyping = std::make_unique<DictationTyping>(*m_systemKeys->poster, *services.clock, *m_dictationLog);
        m_dictationTyping->wire(dictationDeps);
    }
    // Circles drawn while dictating are pictured and pasted after the words;
    // the rules saved per application or site steer each dictation.
    m_dictationCircles = std::make_unique<DictationCircles>(*m_screens, *m_screenGrabber, *services.clock,
                                                            *m_dictationLog);
    m_dictationCircles->trail()->setScreenShare(m_screenShare.get());
    m_dictationCircles->wire(dictationDeps);
    dictationDeps.outputRule = savedOutputRules(m_settings.get());
    {
        // Each session streams on a real socket to the speech host, and its
        // polish while speaking goes to the service's clean-up.
        dictationDeps.streams = std::make_shared<Cloud::SocketStreams>(
            std::make_shared<Platform::SystemWebSockets>(), *services.clock, m_baseUrls.speech,
            [log = m_dictationLog.get()](const QString &line) { log->append(line); });
        dictationDeps.earlyPolish = std::make_shared<const Polish>(api(), services.clock.get(), m_dictationLog.get());
        m_dictationController = std::make_unique<DictationController>(std::move(dictationDeps), m_settings.get(),
                                                                      m_ask.get(), m_session.get());
        // Deletes on the dictation page erase this computer's copies too.
        m_dictation->setForgetting(m_dictationController->forgetStage()->forgetting());
    }
    m_islandClock = services.clock.get(); // the island is built later, by buildIsland()
    {
        LinuxUpdateInstaller::Config config;
        config.installRoot = LinuxUpdateInstaller::runningInstallRoot();
        if (!config.installRoot.isEmpty())
            config.appId = LinuxUpdateInstaller::installedAppId(config.installRoot);
        for (const QString &key : QStringLiteral(VELTO_UPDATE_KEYS).split(u',', Qt::SkipEmptyParts))
            config.publicKeys << QByteArray::fromBase64(key.trimmed().toLatin1());
        config.webHost = m_baseUrls.web.host();
        config.dataDir = services.paths.dataDir;
        config.pid = QCoreApplication::applicationPid();
        m_updateInstaller = std::make_unique<LinuxUpdateInstaller>(std::move(config), services.http.get(),
                                                                   &LinuxUpdateInstaller::startDetachedProcess);
        UpdateStore::Deps deps;
        deps.settings = m_settings.get();
        deps.defaults = services.defaults.get();
        deps.clock = services.clock.get();
        // Its own client, without a token: the feed lives on the web host.
        deps.client = APIClient(m_baseUrls, services.http.get(), []() -> QCoro::Task<std::optional<QString>> {
            co_return std::nullopt;
        });
        deps.installer = m_updateInstaller.get();
        deps.recordingRuns = [capture = m_capture.get()] { return capture->active(); };
        m_updates = std::make_unique<UpdateStore>(std::move(deps));
        m_updateWelcome = std::make_unique<UpdateWelcomeModel>(m_updates.get(), AppVersion::current().label());
        m_updateWelcome->setRecording(m_capture->active());
        connect(m_capture.get(), &CaptureStore::stateChanged, m_updateWelcome.get(),
                [welcome = m_updateWelcome.get(), capture = m_capture.get()] { welcome->setRecording(capture->active()); });
    }
    m_spotter = std::make_unique<SpotterController>(m_settings.get(), m_capture.get(), api(), services.defaults.get());
    if (m_desktop && m_dictationTyping) {
        // Spotter reads the front window over the same accessibility bus the
        // dictation's probe wakes.
        m_spotter->setScreen(
            std::make_unique<SpotterScreen>(*m_desktop, m_desktop->ownPid(), m_dictationTyping->wake()));
    }
    if (auto *x11 = dynamic_cast<Platform::Keys::X11KeySource *>(m_systemKeys->source.get()))
        m_spotterKeys = x11->createHotKeys();
    else if (auto *wayland = dynamic_cast<Platform::Keys::WaylandKeySource *>(m_systemKeys->source.get()))
        m_spotterKeys = spotterPortalKeys(*wayland, m_spotter->keys());
    if (recording) {
        // Spotter's own ears: the dictation's kind of microphone engine, the
        // computer's audio as recordings tap it, and the live words' service.
        SpotterEars::Deps ears;
        ears.mic = m_dictationCapture.get();
        ears.system = &recording->system;
        ears.permission = m_flowMic;
        ears.clock = services.clock.get();
        ears.words = liveWordsOn(api(), m_liveSockets.get(), services.clock.get(), m_baseUrls.speech,
                                 m_dictationLog.get());
        m_spotter->setEars(std::move(ears));
        // With ears to hear the meeting, Spotter can speak up on its own.
        m_spotter->setProactive(std::make_unique<ServiceProactiveEngine>(api(), services.clock.get()));
    }
    wireSpotter(services);

    m_notesClipboard = std::make_unique<Platform::SystemClipboard>();
    // A copy that can't install itself sends the user to the download page.
    m_updateWelcome->openPage = [opener = services.urlOpener.get()](const QUrl &page) { return opener->open(page); };
    m_updateWelcome->copyText = [clipboard = m_notesClipboard.get()](const QString &text) {
        clipboard->setPlainText(text);
    };
    m_integrations->setClipboard(m_notesClipboard.get());
    m_fileReveal = std::make_unique<Platform::DbusFileReveal>(*services.urlOpener);
    m_noteSaveDialog = std::make_unique<Platform::FileSaveDialog>();
    {
        NotesPageHost::Deps deps;
        deps.notes = m_notes.get();
        deps.uploads = m_uploads.get();
        deps.player = m_player.get();
        deps.ask = m_ask.get();
        deps.settings = m_settings.get();
        deps.shapes = m_shapes.get();
        deps.clipboard = m_notesClipboard.get();
        deps.opener = services.urlOpener.get();
        deps.reveal = m_fileReveal.get();
        deps.saveDialog = m_noteSaveDialog.get();
        deps.clock = services.clock.get();
        deps.recordingsRoot = recordingFiles.root();
        deps.callSources = m_callSources.get();
        deps.page = [this] { return m_page; };
        deps.setPage = [this](Page page) { setPage(page); };
        deps.setOpenNoteID = [this](std::optional<QString> id) { setOpenNoteID(std::move(id)); };
        deps.request = [this]() -> std::optional<NoteOpenRequest> {
            if (!m_noteRequest)
                return std::nullopt;
            return NoteOpenRequest{m_noteRequest->id, m_noteRequest->startMs, m_noteRequest->returnTo,
                                   m_noteRequest->token};
        };
        deps.setRequest = [this](std::optional<NoteOpenRequest> r) {
            setNoteRequest(r ? std::optional(NoteRequest{r->id, r->startMs, r->returnTo, r->token}) : std::nullopt);
        };
        deps.api = [urls = m_baseUrls, http = services.http.get(), keychain = services.keychain.get()] {
            return APIClient(urls, http, keychain);
        };
        deps.webBase = m_baseUrls.web;
        deps.me = [session = m_session.get()] { return session->user(); };
        deps.integrations = m_integrations.get();
        m_notesHost = std::make_unique<NotesPageHost>(std::move(deps));
        connect(this, &AppModel::noteRequestChanged, m_notesHost.get(), &NotesPageHost::requestChanged);
        connect(this, &AppModel::pageChosenAgain, m_notesHost.get(), [host = m_notesHost.get()](Page page) {
            if (page == Page::notes)
                emit host->listRequested();
        });
    }

    {
        // What the palette lists and reads; its keys go through the same
        // application-local filter as the key pickers.
        CommandStore::Deps deps;
        deps.notes = m_notes.get();
        deps.dictation = m_dictation.get();
        deps.capture = m_capture.get();
        deps.settings = m_settings.get();
        deps.workspace = m_workspace.get();
        deps.loginItem = &loginItem;
        deps.dictationRoot = dictationFiles.root();
        deps.webHost = m_baseUrls.web.host();
        deps.tile = [index = m_callSources.get()](const NoteSummary &n) {
            return CallSource::tile(n.id, n.meetingPlatform, n.source, n.title, index);
        };
        deps.keys = m_localKeys.get();
        deps.clock = services.clock.get();
        // --- Command palette (begin): running and copying its items.
        m_paletteHost = std::make_unique<PaletteHost>(*this);
        m_paletteFixtures = std::make_unique<DictationFixtureStore>(dictationFiles, nullptr, m_dictationLog.get());
        deps.host = m_paletteHost.get();
        deps.clipboard = m_notesClipboard.get();
        deps.urlOpener = services.urlOpener.get();
        deps.webBase = m_baseUrls.web;
        deps.trace = [controller = m_dictationController.get()] {
            return controller ? controller->trace() : nullptr;
        };
        deps.fixtures = m_paletteFixtures.get();
        // --- Command palette (end)
        m_command->setDeps(std::move(deps));
    }

    // ---- the Ask page's views
    m_askOpenDialog = std::make_unique<Platform::FileOpenDialog>();
    {
        AskPageHost::Deps deps;
        deps.store = m_ask.get();
        deps.kit = {services.clock.get(), m_notesClipboard.get(), services.urlOpener.get()};
        deps.picker = m_askOpenDialog.get();
        deps.defaults = services.defaults.get();
        deps.forceLegacy = m_capabilities.forceLegacy();
        deps.settings = m_settings.get();
        deps.webBase = m_baseUrls.web;
        deps.initials = [session = m_session.get()] {
            const auto user = session->user();
            return user ? user->initials() : QString();
        };
        deps.openNote = [self = QPointer<AppModel>(this)](const QString &noteId, std::optional<qint64> moment) {
            if (!self)
                return;
            self->setPage(Page::notes);
            self->setNoteRequest(NoteRequest{noteId, moment, std::nullopt});
        };
        m_askHost = std::make_unique<AskPageHost>(std::move(deps));
    }

    // ---- the dictation page
    {
        DictationController *controller = m_dictationController.get();
        QPointer<AppModel> self(this);
        DictationPageHost::Deps deps;
        deps.store = m_dictation.get();
        deps.settings = m_settings.get();
        deps.pickers = m_keyPickers.get();
        deps.phase = [controller] { return controller->phase(); };
        deps.draftUnavailable = [controller] { return controller->draftUnavailableText(); };
        // Nothing armed yet (signed out, or the service's switch off) reads as
        // the chosen key: only an armed sensor that watches nothing says so.
        deps.holdMode = [controller] {
            const KeySensor *sensor = controller->sensor();
            return !sensor || !sensor->armed() || sensor->holdMode();
        };
        deps.chordArmed = [controller] { return controller->sensor() && controller->sensor()->chordRegistered(); };
        deps.loadLocal = [store = m_dictation.get(), controller] { return store->loadLocal(*controller->history()); };
        deps.takeKeyPickerRequest = [self] {
            if (!self || !self->m_wantsKeyPicker)
                return false;
            self->setWantsKeyPicker(false);
            return true;
        };
        deps.openDictationSettings = [self] {
            if (!self)
                return;
            self->setSettingsTab(SettingsTab::dictation);
            self->setPage(Page::settings);
        };
        deps.now = [clock = services.clock.get()] { return clock->now().toLocalTime(); };
        deps.clipboard = m_notesClipboard.get();
        m_dictationPageHost = std::make_unique<DictationPageHost>(std::move(deps));
        DictationPageHost *host = m_dictationPageHost.get();
        connect(controller, &DictationController::phaseChanged, host, &DictationPageHost::phaseChanged);
        if (controller->sync())
            connect(controller->sync(), &DictationSync::stored, host, &DictationPageHost::synced);
        connect(controller, &DictationController::draftUnavailableChanged, host, &DictationPageHost::update);
        if (controller->sensor())
            connect(controller->sensor(), &KeySensor::holdModeChanged, host, &DictationPageHost::update);
        connect(this, &AppModel::wantsKeyPickerChanged, host, &DictationPageHost::keyPickerAsked);
    }

    // ---- the settings page
    {
        SettingsPageHost::Deps deps;
        deps.settings = m_settings.get();
        deps.loginItem = &loginItem;
        deps.clock = services.clock.get();
        deps.urlOpener = services.urlOpener.get();
        deps.web = m_baseUrls.web;
        // The update feature's own view model; the page only shows it.
        m_updatesGroup = std::make_unique<UpdatesGroupModel>(m_updates.get(), m_settings.get(), services.clock.get(),
                                                             AppVersion::current().label());
        deps.updatesGroup = m_updatesGroup.get();
        deps.makePermissions = [this] { return makePermissions(); };
        // Coroutines of their own, so nothing they hold lives in the lambdas.
        // The store holds a user's dictations: nothing to load while no one
        // is signed in (the page is only shown to a signed-in user).
        deps.refreshDictation = [store = QPointer<DictationStore>(m_dictation.get()),
                                 session = QPointer<SessionStore>(m_session.get())] {
            return [](QPointer<DictationStore> s, bool signedIn) -> QCoro::Task<> {
                if (s && signedIn)
                    co_await s->refresh();
            }(store, session && session->user().has_value());
        };
        deps.spotterAllowed = [spotter = m_spotter.get()] { return spotter->allowed(); };
        deps.tab = [this] { return m_settingsTab; };
        deps.setTab = [this](SettingsTab tab) { setSettingsTab(tab); };
        deps.user = [session = m_session.get()] { return session->user(); };
        deps.signOut = [session = QPointer<SessionStore>(m_session.get())] {
            return [](QPointer<SessionStore> s) -> QCoro::Task<> {
                if (s)
                    co_await s->signOut();
            }(session);
        };
        deps.versionLabel = [] { return AppVersion::current().label(); };
        // Dictation's own view model for the Dictation pane; the page only
        // shows it.
        DictationPane::Deps pane;
        pane.settings = m_settings.get();
        pane.store = m_dictation.get();
        pane.draftNote = [controller = m_dictationController.get()] { return controller->draftUnavailable(); };
        pane.keyPickers = m_keyPickers.get();
        m_runningApps = std::make_unique<Platform::Accessibility::X11RunningApps>();
        pane.runningApps = m_runningApps.get();
        pane.appIcons = m_appIcons.get();
        pane.files = dictationFiles;
        pane.urlOpener = services.urlOpener.get();
        pane.web = m_baseUrls.web;
        pane.checkDictation = [self = QPointer<AppModel>(this)] {
            if (self)
                self->checkDictationHere();
        };
        pane.holdMode = [controller = m_dictationController.get()] {
            const KeySensor *sensor = controller->sensor();
            return !sensor || !sensor->armed() || sensor->holdMode();
        };
        pane.chordArmed = [controller = m_dictationController.get()] {
            return controller->sensor() && controller->sensor()->chordRegistered();
        };
        m_dictationPane = std::make_unique<DictationPane>(std::move(pane));
        m_dictationPane->setObjectName(QStringLiteral("dictationPane"));
        connect(m_dictationController.get(), &DictationController::draftUnavailableChanged, m_dictationPane.get(),
                &DictationPane::changed);
        if (KeySensor *sensor = m_dictationController->sensor())
            connect(sensor, &KeySensor::holdModeChanged, m_dictationPane.get(), &DictationPane::changed);
        deps.dictationPane = m_dictationPane.get();
        // Spotter's own view model for the Spotter pane; its recorder counts
        // among the key pickers, so the dictation key and the panel's keys
        // stand aside while it records.
        m_spotterPane = std::make_unique<SpotterSettingsPane>(
            m_spotter.get(), *m_localKeys, [pickers = QPointer<KeyPickerActivity>(m_keyPickers.get())](int delta) {
                if (pickers)
                    pickers->add(delta);
            });
        m_spotterPane->setObjectName(QStringLiteral("spotterPane"));
        deps.spotterPane = m_spotterPane.get();
        deps.shareHidingWorks = m_sharingLayer->supported();
        m_settingsHost = std::make_unique<SettingsPageHost>(std::move(deps));
        connect(this, &AppModel::settingsTabChanged, m_settingsHost.get(), &SettingsPageHost::tabChanged);
        connect(m_spotter.get(), &SpotterController::allowedChanged, m_settingsHost.get(),
                &SettingsPageHost::spotterAllowedChanged);
        connect(m_session.get(), &SessionStore::stateChanged, m_settingsHost.get(), &SettingsPageHost::userChanged);
    }

    wire();
    launch(services);
}

AppModel::~AppModel()
{
    // The edge panel's keys and screens go before the store does.
    m_capture->handle()->hide();
    m_capture->handle()->setDeps({});
    // Spotter's panel draws with the panel engine: it goes first.
    m_spotter->setDeps({});
}

void AppModel::wireHandle(const Platform::Services &services)
{
    Platform::UserDefaults *defaults = services.defaults.get();
    QQmlEngine *engine = m_panelEngine.get();
    QPointer<CaptureStore> capture(m_capture.get());
    // The panels are the model's own, so its permissions maker outlives them.
    m_edgePanels = std::make_unique<Platform::WindowEdgePanels>([this, engine, capture, defaults](Platform::EdgeWindow &window) {
        auto *view = new HandleView(capture, &window);
        view->setSystemAudio([defaults] { return currentSystemAudioGrant(*defaults); },
                             [this] { makePermissions()->openSystemAudio(); });
        showView(window, engine, QStringLiteral("qrc:/qt/qml/Velto/Capture/HandleView.qml"), view);
    }, Platform::WindowEdgePanels::WindowMaker{}, floatingLook(Design::Theme::dialogFill()));
    HandleController::Deps deps;
    deps.panels = m_edgePanels.get();
    deps.screens = m_screens.get();
    deps.clock = services.clock.get();
    deps.localKeys = m_localKeys.get();
    deps.globalKeys = m_systemKeys->source.get();
    deps.capsLock = [] { return Platform::X11Windows::capsLock(); };
    m_capture->handle()->setDeps(std::move(deps));
}

void AppModel::wireSpotter(const Platform::Services &services)
{
    QQmlEngine *engine = m_panelEngine.get();
    QPointer<SpotterController> spotter(m_spotter.get());
    Platform::Clock *clock = services.clock.get();
    Platform::UrlOpener *opener = services.urlOpener.get();
    // The panels are the model's own, so its clipboard and permissions maker
    // outlive them.
    m_spotterPanels = std::make_unique<Platform::WindowEdgePanels>([this, engine, spotter, clock, opener](Platform::EdgeWindow &window) {
        window.setTitle(QStringLiteral("Velto Spotter"));
        // Its pill's round ends are the window's corners where it is opaque.
        window.setSurface({}, 26);
        auto *model = new SpotterPanelModel(spotter, AskViewKit::Deps{clock, m_notesClipboard.get(), opener}, &window);
        // The tour's demos wait on the app's clock and read permissions
        // through holders of their own.
        model->tour()->kit()->setDeps({clock, [this] { return makePermissions(); }});
        showView(window, engine, QStringLiteral("qrc:/qt/qml/Velto/Spotter/SpotterView.qml"), model);
    }, Platform::WindowEdgePanels::WindowMaker{}, floatingLook(Design::Theme::dialogFill()));
    SpotterController::Deps deps;
    deps.panels = m_spotterPanels.get();
    deps.screens = m_screens.get();
    deps.anchorStore = services.defaults.get();
    deps.hotKeys = m_spotterKeys.get();
    deps.localKeys = m_localKeys.get();
    deps.recordingKeys = [pickers = QPointer<KeyPickerActivity>(m_keyPickers.get())] {
        return pickers && pickers->active() > 0;
    };
    m_spotter->setDeps(std::move(deps));
}

void AppModel::wire()
{
    QPointer<AppModel> self(this);
    m_spotter->showSettings = [self] {
        if (!self)
            return;
        self->setPage(Page::settings);
        self->setSettingsTab(SettingsTab::spotter);
        self->callOpenMain();
    };
    m_command->setModel(this);
    m_ask->setModel(this);
    m_ask->setNotes(m_notes.get());
    m_shapes->setNotes(m_notes.get());
    m_capture->handle()->setCapture(m_capture.get());
    m_meetings->bind(m_settings.get(), m_session.get(), m_capture.get());
    // Without the computer's senses (the root object in tests) there is
    // nothing to watch, so no loop runs; the card and the offer still work.
    if (m_meetingSenses)
        m_meetings->start();
    m_capture->onSaved = [self](const QString &) {
        if (!self)
            return;
        self->m_uploads->kick();
        spawn(self->m_noteReady->askIfNeeded());
    };
    m_uploads->onUploaded = [self](const QString &noteId) {
        if (!self)
            return;
        if (!self->m_noteReady->told.contains(noteId))
            self->m_noteReady->watching.insert(noteId);
        spawn(self->m_notes->refresh());
    };
    m_noteReady->start();
    m_noteReady->open = [self](const QString &id) {
        if (!self)
            return;
        self->setPage(Page::notes);
        self->setNoteRequest(NoteRequest{id, std::nullopt, std::nullopt});
        self->callOpenMain();
    };
    m_noteReady->isOpen = [self](const QString &id) {
        return self && self->m_page == Page::notes && self->m_openNoteID == id;
    };
    m_keepDays = m_settings->keepDays();
    // The key picker writes the chosen key here.
    m_keyTarget = std::make_unique<KeyPickerTarget>(
        [self](DictationKey key) {
            if (self)
                self->m_settings->setDictationKey(key);
        },
        m_keyPickers.get());
}

void AppModel::launch(Platform::Services &services)
{
    // The call-source index is read from every recording's metadata: off the
    // main thread, at low priority.
    m_callSources->setRoot(m_uploads->root());
    QThreadPool::globalInstance()->start([index = m_callSources, root = m_uploads->root()] { index->reload(root); },
                                         -1);

    QPointer<AppModel> self(this);
    const int keepDays = m_keepDays;
    spawn([](QPointer<AppModel> model, int days) -> QCoro::Task<> {
        if (!model)
            co_return;
        co_await model->m_capture->recoverAtLaunch();
        if (!model)
            co_return;
        co_await model->m_uploads->launch(days);
    }(self, keepDays));

    m_updateIsland->model()->onLater = [self] {
        if (!self)
            return;
        self->m_updates->dismiss();
        self->m_updateIsland->hide();
    };
    m_updateIsland->model()->onUpdate = [self] {
        if (!self)
            return;
        self->m_updateIsland->hide();
        self->m_updates->openWelcome();
        self->callOpenMain();
    };
    m_updates->start();

    // Each loop runs once after construction, then once per main-loop turn
    // after any change of what it watches.
    m_sessionLoop = new ObservationLoop([this] { sessionTurn(); }, this);
    m_sessionLoop->watch(m_session.get(), &SessionStore::stateChanged);
    m_updateLoop = new ObservationLoop([this] { updateTurn(); }, this);
    m_updateLoop->watch(m_updates.get(), &UpdateStore::phaseChanged);
    m_updateLoop->watch(m_updates.get(), &UpdateStore::welcomeOpenChanged);
    m_updateLoop->watch(m_dictationController->widget(), &DictationWidget::stateChanged);
    m_updateLoop->watch(m_capture.get(), &CaptureStore::stateChanged);
    m_notesLoop = new ObservationLoop([this] { notesTurn(); }, this);
    m_notesLoop->watch(m_notes.get(), &NotesStore::notesChanged);
    m_notesLoop->watch(m_notes.get(), &NotesStore::unheardChanged);

    SelfTestParts selfTests{m_dictationController.get(), m_dictationMic.get(), m_systemKeys->poster.get(),
                            services.clock.get(), m_screens.get(), m_dictationLog.get(), m_dictationController->files(),
                            services.environment->arguments(), {}};
    selfTests.settings = m_settings.get();
    selfTests.draft = m_localDraft.get();
    selfTests.permissions = m_permissionProbe.get();
    selfTests.typing = m_dictationTyping.get();
    // The quit path is given by main after this constructor, so a self-test
    // that ends at once quits from the event loop, once main has given it.
    selfTests.quit = [self = QPointer<AppModel>(this)] {
        QTimer::singleShot(0, self, [self] {
            if (self && self->m_quit)
                self->m_quit();
        });
    };
    selfTests.signedIn = [session = QPointer<SessionStore>(m_session.get())] {
        return session && session->state() == SessionStore::State::SignedIn;
    };
    selfTests.liveWords = liveWordsOn(APIClient(m_baseUrls, services.http.get(), services.keychain.get()),
                                      m_liveSockets.get(), services.clock.get(), m_baseUrls.speech,
                                      m_dictationLog.get());
    launchSelfTests(std::move(selfTests));
}

void AppModel::sessionTurn()
{
    const auto user = m_session->user();
    if (m_session->state() != SessionStore::State::SignedIn || !user) {
        signedOutSteps();
        return;
    }
    if (m_signedInAs != user->id) {
        // Another user signed in with no signed-out turn between (both
        // changes came within one turn): the last user's state goes first.
        if (m_signedInAs)
            signedOutSteps();
        m_signedInAs = user->id;
        m_dictationController->start();
        spawn(m_spotter->signedIn());
        m_uploads->gate().setSignedIn(true);
        m_uploads->kick();
        spawn(m_workspace->load());
    }
    // The server learns once per user and run that the first-run flow was
    // finished on this machine.
    if (m_defaults && m_defaults->boolValue(QStringLiteral("onboardingDone")) && user->onboarded == false)
        m_onboarding->markCompleted(user->id);
}

std::unique_ptr<Permissions> AppModel::makePermissions() const
{
    const Permissions::SystemAudio audio{m_defaults, m_askSystemAudio};
    if (m_permissionProbe)
        return std::make_unique<Permissions>(m_permissionProbe.get(), audio);
    auto permissions = std::make_unique<Permissions>(m_flowMic);
    permissions->setSystemAudio(audio);
    return permissions;
}

OnboardingFlowDeps AppModel::onboardingFlowDeps() const
{
    OnboardingFlowDeps deps;
    deps.session = m_session.get();
    deps.notes = m_notes.get();
    deps.settings = m_settings.get();
    deps.sync = m_onboarding.get();
    deps.clock = m_flowClock;
    deps.makePermissions = [this] { return makePermissions(); };
    // A coroutine of its own, so nothing it holds lives in the caller's lambda.
    deps.askNotifications = [notifier = QPointer<NoteReadyNotifier>(m_noteReady.get())] {
        return [](QPointer<NoteReadyNotifier> n) -> QCoro::Task<> {
            if (n)
                co_await n->askIfNeeded();
        }(notifier);
    };
    deps.test = testNoteStepDeps();
    setupStepsDeps(deps);
    // The welcome names the version just installed; the account and ready
    // screens name the web app's host.
    deps.justUpdatedTo = m_justUpdatedTo;
    deps.webHost = NoteText::webHost(m_baseUrls.web);
    return deps;
}

TestNoteStepDeps AppModel::testNoteStepDeps() const
{
    // The test recording is an ordinary one: the app's own capture store,
    // upload queue and notes store, and the notifier told which note the
    // step's ready screen shows.
    TestNoteStepDeps deps;
    deps.capture = m_capture.get();
    deps.uploads = m_uploads.get();
    deps.notes = m_notes.get();
    deps.clock = m_flowClock;
    deps.showing = [notifier = QPointer<NoteReadyNotifier>(m_noteReady.get())](std::optional<QString> id) {
        if (notifier)
            notifier->setShowing(std::move(id));
    };
    deps.refreshUser = [session = QPointer<SessionStore>(m_session.get())] {
        return [](QPointer<SessionStore> s) -> QCoro::Task<> {
            if (s)
                co_await s->refreshUser();
        }(session);
    };
    deps.webHost = NoteText::webHost(m_baseUrls.web);
    return deps;
}

void AppModel::setupStepsDeps(OnboardingFlowDeps &deps) const
{
    deps.makeStepPermissions = [this] { return makePermissions(); };
    const QPointer<DictationController> controller(m_dictationController.get());
    deps.grantsChanged = [controller] {
        if (controller)
            controller->grantsChanged();
    };
    VoiceStepDeps &voice = deps.voice;
    voice.settings = m_settings.get();
    voice.sensor = controller->sensor();
    voice.widget = controller->widget();
    voice.pickers = m_keyPickers.get();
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
        connect(controller.data(), &DictationController::phaseChanged, context, then);
        connect(controller->widget(), &DictationWidget::stateChanged, context, then);
    };
}

void AppModel::signedOutSteps()
{
    if (m_signedInAs)
        forgetUser();
    m_signedInAs.reset();
    m_onboarding->reset();
    m_uploads->gate().setSignedIn(false);
    if (m_dictationController->armed())
        m_dictationController->stop();
    m_spotter->signedOut();
    m_workspace->reset();
    m_integrations->reset();
    m_tasks->reset();
    m_shapes->reset();
    m_ask->reset();
    if (Pages::isWorkspacePage(m_page))
        setPage(Page::notes);
}

void AppModel::forgetUser()
{
    // What only a signed-in user's session fills. Cleared when leaving that
    // user rather than on every signed-out turn, so that a notes refresh or
    // a ready-note watch begun while the session is still being restored
    // survives the restore.
    m_notes->reset();
    m_command->reset();
    m_noteReady->watching.clear();
    m_noteReady->setShowing(std::nullopt);
    setOpenNoteID(std::nullopt);
    setNoteRequest(std::nullopt);
}

void AppModel::updateTurn()
{
    const bool busy = !m_dictationController->widget()->isIdle();
    const bool welcome = m_updates->welcomeOpen();
    if (welcome)
        if (const auto offered = m_updates->offered())
            m_updateIsland->setShownBuild(offered->build);
    const bool quiet = welcome || busy || m_capture->active();
    m_updateIsland->model()->setInstalls(m_updates->installsItself());
    m_updateIsland->set(m_updates->pending(), quiet);
}

void AppModel::notesTurn()
{
    const QStringList ready = m_noteReady->notesChanged(m_notes->notes(), m_notes->unheard());
    if (!ready.isEmpty())
        spawn(m_session->refreshUser());
}

void AppModel::callOpenMain() const
{
    if (m_openMain)
        m_openMain();
}

void AppModel::buildIsland()
{
    // Wayland gives a client no place at the screen's top edge: there the
    // island is not shown.
    if (m_island || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    m_islandScreens = std::make_unique<Platform::QtIslandScreens>(*m_screens);
    m_islandPanels = std::make_unique<Platform::WindowPanels>(Platform::WindowPanels::WindowMaker{},
                                                              floatingLook(Qt::black));
    m_islandTicker = std::make_unique<Platform::QtTicker>();
    m_islandViews = std::make_unique<IslandViews>(m_panelEngine.get());
    m_island = std::make_unique<IslandController>(IslandController::Deps{
        m_dictationController->widget(), m_islandScreens.get(), m_islandPanels.get(), m_islandClock,
        m_islandTicker.get(), IslandLayout(),
        [views = m_islandViews.get()](IslandModel *model, QSizeF stage) { return views->make(model, stage); }});
}

Platform::FloatingLook AppModel::floatingLook(const QColor &background) const
{
    return Platform::FloatingLook{m_compositing.get(), background};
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
    for (const MemberNote &note : m_workspace->memberNotes()) {
        if (note.id != id)
            continue;
        m_notes->remember(note.asNoteSummary());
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
        m_ask->setFocusRequest(QUuid::createUuid());
        return;
    }
    setPage(Page::ask);
    m_ask->setComposerFocusRequest(QUuid::createUuid());
}

void AppModel::startRecording()
{
    spawn(m_capture->start(QStringLiteral("Recording"), std::nullopt, std::nullopt));
}

void AppModel::stopRecording()
{
    spawn(m_capture->stop(CaptureStore::StopReason::you));
}

void AppModel::toggleSidebar()
{
    m_settings->setSidebarCollapsed(!m_settings->sidebarCollapsed());
}

int AppModel::sessionLoopRuns() const { return m_sessionLoop->runs(); }
int AppModel::updateLoopRuns() const { return m_updateLoop->runs(); }
int AppModel::notesLoopRuns() const { return m_notesLoop->runs(); }

// --- Tasks board (begin)
QObject *AppModel::tasksStoreObject() const
{
    return m_tasks.get();
}

QObject *AppModel::cursorsObject() const
{
    return m_cursors.get();
}

// --- Integrations page (begin)
void AppModel::setApplicationHost(Platform::ApplicationHost *host)
{
    QObject *held = host;
    if (m_applicationHost == held)
        return;
    m_applicationHost = held;
    m_spotter->setHost(host);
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
    return m_tasksHost.get();
}
// --- Tasks board (end)

QObject *AppModel::settingsHostObject() const
{
    return m_settingsHost.get();
}

} // namespace Velto

#include "moc_AppModel.cpp"
