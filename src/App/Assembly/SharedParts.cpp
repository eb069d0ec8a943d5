#include "App/Assembly/SharedParts.h"

#include "Features/Shell/Navigation.h"
#include "Auth/SessionStore.h"
#include "Design/PlatformIcons.h"
#include "Design/ScreenCapture.h"
#include "Features/Ask/AskStore.h"
#include "Features/Capture/CallSource.h"
#include "Features/Capture/MeetingLog.h"
#include "Features/Capture/RecordingHardware.h"
#include "Features/Capture/SystemTap.h"
#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Keys/KeyPicker.h"
#include "Features/Integrations/IntegrationsStore.h"
#include "Features/Permissions/Permissions.h"
#include "Features/Settings/Store/ScreenShareSettings.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Workspace/WorkspaceStore.h"
#include "Platform/Audio/MicPermission.h"
#include "Platform/Clipboard/SystemClipboard.h"
#include "Platform/Cursor/CursorStack.h"
#include "Platform/Keys/QtLocalKeyMonitor.h"
#include "Platform/Keys/SessionKind.h"
#include "Platform/Permissions/SystemPermissionProbe.h"
#include "Platform/Screen/IslandPanel.h"
#include "Platform/Screen/QtScreens.h"
#include "Platform/Screen/Ticker.h"
#include "Platform/Screen/X11ScreenGrabber.h"
#include "Platform/Services.h"
#include "Platform/WebSocket/WebSocket.h"
#include "Platform/Windows/Compositing.h"
#include "Platform/Windows/FloatingPanel.h"

#include <QtCore/QDebug>
#include <QtQml/QQmlEngine>

namespace Velto {

SharedParts::SharedParts(Platform::Services &services, Platform::Notifications &notifications,
                         Platform::Autostart &autostart, RecordingHardware *recording)
    : services(services), notifications(notifications), autostart(autostart), recording(recording),
      defaults(services.defaults.get()), clock(services.clock.get()),
      capabilities(Capabilities::read(*services.environment)), baseUrls(Backend::BaseUrls::from(*services.environment))
{
    // Said once, at start: an address asked for in plain http is not used.
    for (const QString &notice : baseUrls.notices)
        qWarning().noquote() << notice;
    dictationLog = std::make_unique<DictationLog>(DictationFiles(services.paths).log());
    meetingLog = std::make_unique<MeetingLog>(services.paths);
    navigation = std::make_unique<Navigation>();
    callSources = std::make_shared<CallSource::Index>();
    localKeys = std::make_unique<Platform::Keys::QtLocalKeyMonitor>();
    keyPickers = std::make_unique<KeyPickerActivity>(*localKeys);
    sharingLayer = std::make_unique<Platform::LinuxWindowSharingLayer>();
    screenShare = std::make_unique<Design::ScreenShareVisibility>(*sharingLayer);
    icons = std::make_unique<Design::PlatformIcons>(std::make_unique<Design::SystemPictureLoader>());

    session = std::make_unique<SessionStore>(api(), *services.keychain, *services.urlOpener, *services.random,
                                             *services.clock, services.linkScheme.get());
    settings = std::make_unique<Settings>(services.defaults.get(), &autostart);
    screenShareSettings = std::make_unique<ScreenShareSettings>(*settings, *screenShare);
    ask = std::make_unique<AskStore>(api());
    workspace = std::make_unique<WorkspaceStore>(api());
    cursors = std::make_unique<Platform::OverrideCursorStack>();
    clipboard = std::make_unique<Platform::SystemClipboard>();
    integrations = std::make_unique<IntegrationsStore>(api(), services.urlOpener.get(), clock, clipboard.get());
    if (recording) {
        // Live words of both sides, each on its own speech socket.
        liveSockets = std::make_unique<Platform::SystemWebSockets>();
    }

    compositing = std::make_unique<Platform::SystemCompositing>();
    screens = std::make_unique<Platform::QtScreenSource>();
    engine = std::make_unique<QQmlEngine>();
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    Design::PlatformIcons::lendTo(*engine, icons.get());

    systemKeys = std::make_unique<Platform::Keys::SystemKeys>(
        Platform::Keys::systemKeys(*services.environment, *services.clock, defaults));
    screenGrabber = std::make_unique<Platform::X11ScreenGrabber>(*services.clock);
    micPermission = std::make_unique<Platform::DesktopMicPermission>();
    flowMic = recording ? static_cast<Platform::MicPermission *>(&recording->permission) : micPermission.get();
    if (recording) {
        // The running app reads this session's permissions through one
        // probe, shared by every permissions holder it makes.
        permissionProbe = std::make_unique<Platform::SystemPermissionProbe>(systemKeys->source.get(),
                                                                            systemKeys->poster.get(),
                                                                            screenGrabber.get());
        askSystemAudio = [backend = &recording->system, clock = services.clock.get()] {
            return SystemTap::ask(*backend, *clock);
        };
    }
}

SharedParts::~SharedParts() = default;

APIClient SharedParts::api() const
{
    return APIClient(baseUrls, services.http.get(), services.keychain.get());
}

LiveWords::Deps SharedParts::liveWords() const
{
    LiveWords::Deps words;
    words.token = LiveWords::tokenFrom(api());
    words.sockets = liveSockets.get();
    words.clock = clock;
    words.speechBase = baseUrls.speech;
    words.log = [log = dictationLog.get()](const QString &line) { log->append(line); };
    return words;
}

Platform::FloatingLook SharedParts::floatingLook(const QColor &background) const
{
    return Platform::FloatingLook{compositing.get(), background};
}

IslandWindowParts SharedParts::makeIslandParts() const
{
    IslandWindowParts parts;
    parts.screens = std::make_unique<Platform::QtIslandScreens>(*screens);
    parts.panels =
        std::make_unique<Platform::WindowPanels>(Platform::WindowPanels::WindowMaker{}, floatingLook(Qt::black));
    parts.ticker = std::make_unique<Platform::QtTicker>();
    return parts;
}

std::unique_ptr<Permissions> SharedParts::makePermissions() const
{
    const Permissions::SystemAudio audio{defaults, askSystemAudio};
    if (permissionProbe)
        return std::make_unique<Permissions>(permissionProbe.get(), audio);
    auto permissions = std::make_unique<Permissions>(flowMic);
    permissions->setSystemAudio(audio);
    return permissions;
}

} // namespace Velto
