#include "App/Assembly/CaptureAssembly.h"

#include "App/Assembly/PanelView.h"
#include "App/Assembly/SharedParts.h"
#include "Auth/SessionStore.h"
#include "Backend/APIClient.h"
#include "Core/Async/Tasks.h"
#include "Design/PlatformIcons.h"
#include "Design/ScreenCapture.h"
#include "Design/Theme.h"
#include "Features/Capture/CallSource.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Capture/HandleController.h"
#include "Features/Capture/HandleView.h"
#include "Features/Capture/MeetingLog.h"
#include "Features/Capture/RecordingFiles.h"
#include "Features/Capture/RecordingHardware.h"
#include "Features/Capture/RecordingOwner.h"
#include "Features/Meetings/CallPromptPanel.h"
#include "Features/Meetings/MeetingDetector.h"
#include "Features/Meetings/MeetingSenses.h"
#include "Features/Permissions/Permissions.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Uploads/LiveUploadTransport.h"
#include "Features/Uploads/UploadCenter.h"
#include "Platform/Accessibility/AtspiDesktop.h"
#include "Platform/Accessibility/BrowserWindows.h"
#include "Platform/Keys/QtLocalKeyMonitor.h"
#include "Platform/Keys/SessionKind.h"
#include "Platform/Screen/QtScreens.h"
#include "Platform/Screen/Ticker.h"
#include "Platform/Services.h"
#include "Platform/UserDefaults.h"
#include "Platform/Windows/EdgePanel.h"
#include "Platform/Windows/FloatingPanel.h"
#include "Platform/Windows/X11Windows.h"

#include <QtCore/QPointer>

namespace Velto {

CaptureAssembly::CaptureAssembly(SharedParts &shared, RecordingSaved &saved, UploadDone &done)
{
    Platform::Services &services = shared.services;
    RecordingHardware *recording = shared.recording;
    const RecordingFiles recordingFiles(services.paths);
    {
        // The edge tab's view asks for the system audio through a holder of
        // its own; the parts outlive the panels, which are this unit's, and
        // the store the view shows is this unit's too.
        QQmlEngine *engine = shared.engine.get();
        Platform::UserDefaults *defaults = shared.defaults;
        const SharedParts *parts = &shared;
        edgePanels = std::make_unique<Platform::WindowEdgePanels>(
            [parts, engine, store = &capture, defaults](Platform::EdgeWindow &window) {
                // Framed only while its note field has the keyboard: at rest
                // nothing of the window manager's is drawn round it.
                window.setFramedOnlyWithKeyboard(true);
                auto *view = new HandleView(QPointer<CaptureStore>(store->get()), &window);
                view->setSystemAudio([defaults] { return currentSystemAudioGrant(*defaults); },
                                     [parts] { parts->makePermissions()->openSystemAudio(); });
                showPanelView(window, engine, QStringLiteral("qrc:/qt/qml/Velto/Capture/HandleView.qml"), view);
            },
            Platform::WindowEdgePanels::WindowMaker{}, shared.floatingLook(Design::Theme::dialogFill()));

        CaptureStore::Deps deps;
        deps.root = recordingFiles.root();
        deps.clock = shared.clock;
        deps.defaults = shared.defaults;
        deps.hardware.clock = shared.clock;
        deps.hardware.log = shared.meetingLog.get();
        deps.saved = &saved;
        // A recording belongs to whoever was signed in when it began, or,
        // begun while the session was being restored, to whom it restored.
        RecordingOwner::fill(deps, shared.session.get());
        deps.handle.panels = edgePanels.get();
        deps.handle.screens = shared.screens.get();
        deps.handle.clock = shared.clock;
        deps.handle.localKeys = shared.localKeys.get();
        deps.handle.globalKeys = shared.systemKeys->source.get();
        deps.handle.capsLock = [] { return Platform::X11Windows::capsLock(); };
        if (recording) {
            deps.hardware.mic = &recording->mic;
            deps.hardware.system = &recording->system;
            deps.hardware.files = &recording->files;
            deps.mic = &recording->permission;
            deps.sleep = &recording->sleep;
            deps.sensors = &recording->sensors;
            // Live words of both sides, each on its own speech socket.
            deps.words = shared.liveWords();
        }
        capture = std::make_unique<CaptureStore>(std::move(deps), shared.settings.get());
        RecordingOwner::follow(*shared.session, *capture);
    }
    {
        UploadCenter::Deps deps;
        deps.networkPath = services.networkPath.get();
        // The queue's dates and retry waits follow the app's clock; the
        // five-minute ticker keeps to the system's, so it never stands among
        // the waits a test moves the clock for.
        deps.queue.clock = shared.clock;
        deps.queue.callSources = shared.callSources.get();
        deps.logsDir = services.paths.logsDir;
        deps.done = &done;
        uploads = std::make_unique<UploadCenter>(recordingFiles.root(),
                                                 std::make_shared<LiveUploadTransport>(shared.api(), 30.0),
                                                 std::move(deps));
    }
    {
        cardTicker = std::make_unique<Platform::QtTicker>();
        cardPanels = std::make_unique<Platform::WindowPanels>(CallPromptPanel::maker(shared.screenShare.get()),
                                                              shared.floatingLook(Design::Theme::dialogFill()));
        if (recording) {
            browserWindows = std::make_unique<Platform::Accessibility::AtspiBrowserWindows>();
            desktop = std::make_unique<Platform::Accessibility::AtspiDesktop>();
            meetingSenses = std::make_unique<SystemMeetingSenses>(
                recording->sensors, *browserWindows, recording->permission,
                [desktop = desktop.get()] { return desktop->frontmost(); },
                [desktop = desktop.get()] { return desktop->windows(); });
        }
        MeetingDetector::Deps deps;
        deps.clock = shared.clock;
        deps.log = shared.meetingLog.get();
        deps.senses = meetingSenses.get();
        deps.prompt.clock = shared.clock;
        deps.prompt.screens = shared.screens.get();
        deps.prompt.ticker = cardTicker.get();
        deps.prompt.panels = cardPanels.get();
        deps.prompt.engine = shared.engine.get();
        deps.prompt.icons = CallSourceBadge::installedIcons(*shared.icons);
        deps.prompt.systemAudioDenied = [defaults = shared.defaults] {
            return currentSystemAudioGrant(*defaults) == SystemAudioGrant::denied;
        };
        deps.prompt.hiddenInShares = [sharing = shared.screenShare.get()] { return sharing->meetingPanelsHidden(); };
        meetings = std::make_unique<MeetingDetector>(std::move(deps), shared.settings.get(), shared.session.get(),
                                                     capture.get());
    }
    // Without the computer's senses (the root object in tests) there is
    // nothing to watch, so no loop runs; the card and the offer still work.
    if (meetingSenses)
        meetings->start();
}

void CaptureAssembly::startRecording()
{
    spawn(capture->start(QStringLiteral("Recording"), std::nullopt, std::nullopt));
}

void CaptureAssembly::stopRecording()
{
    spawn(capture->stop(CaptureStore::StopReason::you));
}

CaptureAssembly::~CaptureAssembly()
{
    // The edge panel's keys and screens go before the store does.
    capture->handle()->hide();
    capture->handle()->setDeps({});
}

} // namespace Velto
