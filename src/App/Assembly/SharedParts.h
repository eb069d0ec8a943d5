#pragma once

#include "App/Assembly/IslandWindowParts.h"
#include "App/Capabilities.h"
#include "Backend/APIClient.h"
#include "Backend/Backend.h"
#include "Features/Capture/LiveWords.h"

#include <QCoro/QCoroTask>
#include <QtGui/QColor>

#include <functional>
#include <memory>

class QQmlEngine;

namespace Velto {

class AskStore;
class DictationLog;
class IntegrationsStore;
class KeyPickerActivity;
class MeetingLog;
class Navigation;
class Permissions;
class ScreenShareSettings;
class SessionStore;
class Settings;
class WorkspaceStore;
struct RecordingHardware;
namespace CallSource {
class Index;
}
namespace Design {
class PlatformIcons;
class ScreenShareVisibility;
} // namespace Design

namespace Platform {
struct Services;
struct FloatingLook;
class Clipboard;
class Clock;
class Compositing;
class CursorStack;
class DesktopMicPermission;
class Autostart;
class MicPermission;
class Notifications;
class PermissionProbe;
class ScreenGrabber;
class ScreenSource;
class UserDefaults;
class WebSockets;
class WindowSharingLayer;
namespace Keys {
class QtLocalKeyMonitor;
struct SystemKeys;
} // namespace Keys
} // namespace Platform

/// What every feature of the app is built with, made once before any of
/// them: the service's address and clients, the clock, the logs, the keys,
/// the screens, the clipboard, the one QML engine, this session's
/// permissions, the main window's navigation, and the stores the pages of
/// several features read (the session, the settings, Ask, the workspace,
/// the integrations).
class SharedParts {
public:
    /// `recording` is what recordings run on (main's); none in tests, where
    /// nothing reads this computer's hardware or permissions.
    SharedParts(Platform::Services &services, Platform::Notifications &notifications, Platform::Autostart &autostart,
                RecordingHardware *recording);
    ~SharedParts();
    SharedParts(const SharedParts &) = delete;
    SharedParts &operator=(const SharedParts &) = delete;

    /// A client of its own; it reads the token from the keychain for every
    /// request.
    APIClient api() const;
    /// What a live-words stream of the app runs on (the recorder's, Spotter's
    /// ears, the self-test's).
    LiveWords::Deps liveWords() const;
    /// How a floating window of the app draws, with `background` where it
    /// has to be opaque.
    Platform::FloatingLook floatingLook(const QColor &background) const;
    /// A fresh island's screens, panel (opaque black without a compositor)
    /// and poll.
    IslandWindowParts makeIslandParts() const;
    /// A fresh permissions holder over this session's permission probe and
    /// the remembered system-audio grant.
    std::unique_ptr<Permissions> makePermissions() const;

    Platform::Services &services;
    Platform::Notifications &notifications;
    Platform::Autostart &autostart;
    RecordingHardware *const recording;
    Platform::UserDefaults *const defaults;
    Platform::Clock *const clock;
    // The environment's switches and the service's address, read once.
    const Capabilities capabilities;
    const Backend::BaseUrls baseUrls;

    // Made first, so they outlive everything that writes into them.
    std::unique_ptr<DictationLog> dictationLog;
    std::unique_ptr<MeetingLog> meetingLog;
    // The page shown and the note open, moved by every feature that leads
    // to another page.
    std::unique_ptr<Navigation> navigation;
    // Which call each note's recording came from (shared with the launch's
    // reading task), the keys sent to the app's windows and the key pickers
    // listening to them.
    std::shared_ptr<CallSource::Index> callSources;
    std::unique_ptr<Platform::Keys::QtLocalKeyMonitor> localKeys;
    std::unique_ptr<KeyPickerActivity> keyPickers;
    // The screen-share switches over the system's layer.
    std::unique_ptr<Platform::WindowSharingLayer> sharingLayer;
    std::unique_ptr<Design::ScreenShareVisibility> screenShare;
    // The pictures of services and applications every window draws from.
    std::unique_ptr<Design::PlatformIcons> icons;
    std::unique_ptr<SessionStore> session;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<ScreenShareSettings> screenShareSettings;
    std::unique_ptr<AskStore> ask;
    std::unique_ptr<WorkspaceStore> workspace;
    std::unique_ptr<IntegrationsStore> integrations;
    std::unique_ptr<Platform::CursorStack> cursors;
    std::unique_ptr<Platform::Clipboard> clipboard;
    // The live words' sockets (with this computer's hardware only); they
    // outlive every stream that holds them.
    std::unique_ptr<Platform::WebSockets> liveSockets;
    // Whether a compositing manager runs, which every floating window
    // follows (opaque without one), the screens and the app's one engine.
    std::unique_ptr<Platform::Compositing> compositing;
    std::unique_ptr<Platform::ScreenSource> screens;
    std::unique_ptr<QQmlEngine> engine;
    // This session's global keys and the screen's pictures.
    std::unique_ptr<Platform::Keys::SystemKeys> systemKeys;
    std::unique_ptr<Platform::ScreenGrabber> screenGrabber;
    // The desktop's microphone grant, and the one a first-run flow and
    // Spotter's ears read (a recording's own where there is one).
    std::unique_ptr<Platform::DesktopMicPermission> micPermission;
    Platform::MicPermission *flowMic = nullptr;
    // What this session allows, read by every permissions holder, and the
    // system-audio question a first request asks (this computer only).
    std::unique_ptr<Platform::PermissionProbe> permissionProbe;
    std::function<QCoro::Task<>()> askSystemAudio;
};

} // namespace Velto
