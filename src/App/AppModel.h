#pragma once

#include "App/Assembly/AskAssembly.h"
#include "App/Assembly/CaptureAssembly.h"
#include "App/Assembly/DictationAssembly.h"
#include "App/Assembly/NotesAssembly.h"
#include "App/Assembly/PaletteAssembly.h"
#include "App/Assembly/SettingsAssembly.h"
#include "App/Assembly/SharedParts.h"
#include "App/Assembly/TasksAssembly.h"
#include "App/Assembly/UpdatesAssembly.h"
#include "App/Capabilities.h"
#include "App/TrayMenuModel.h"
#include "Backend/Backend.h"
#include "Core/Async/Tasks.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/QQmlEngine>

#include <functional>
#include <memory>
#include <optional>

namespace Velto {

class AppHandovers;
class AskStore;
class Permissions;
class AudioPlayer;
class CaptureStore;
struct RecordingHardware;
class CommandStore;
class PaletteHost;
class QuitQuestion;
class RootViewModel;
class DictationController;
class DictationTyping;
class DictationStore;
class IntegrationsStore;
class KeyPickerTarget;
namespace Design {
class PlatformIcons;
class ReadableWindows;
} // namespace Design
class MeetingDetector;
class DictationLog;
class Navigation;
class NoteReadyNotifier;
class NotesStore;
class NotesPageHost;
class AskPageHost;
class DictationPageHost;
class TypingConsent;
class OnboardingSync;
class SessionStore;
class SessionSteps;
class ShortcutPresses;
class Settings;
class SettingsPageHost;
class ShellModel;
class ShapesStore;
class SpotterController;
class TasksStore;
class UpdateIslandController;
class UpdateStore;
class UpdateWelcomeModel;
class UploadCenter;
class WorkspaceStore;

namespace Platform {
class ApplicationHost;
struct Services;
class Autostart;
class Notifications;
} // namespace Platform

/// The root object: assembles the app, one unit per feature over the parts
/// they share (the main window's navigation among them), with the
/// hand-overs between them, the palette over every feature, and the steps
/// that keep every feature in step with the session (signed in, signed out,
/// another user).
class AppModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once by main")
    /// The signed-in shell's model, and what its pages are given.
    Q_MOC_INCLUDE("App/ShellModel.h")
    Q_PROPERTY(Velto::ShellModel *shell READ shell CONSTANT)
    /// What the main window shows: the first run, the progress view or the shell.
    Q_MOC_INCLUDE("App/RootViewModel.h")
    Q_PROPERTY(Velto::RootViewModel *rootView READ rootView CONSTANT)
    Q_MOC_INCLUDE("Features/Dictation/Keys/TypingConsent.h")
    /// When the desktop lends its keyboard (null on X11): the window shows its line.
    Q_PROPERTY(Velto::TypingConsent *typingConsent READ typingConsent CONSTANT)
    /// The question quitting asks while a recording runs, over the main window.
    Q_MOC_INCLUDE("App/QuitQuestion.h")
    Q_PROPERTY(Velto::QuitQuestion *quitQuestion READ quitQuestion CONSTANT)
public:
    /// `recording` is what recordings run on (main's); without it the
    /// capture store cannot record.
    AppModel(Platform::Services &services, Platform::Notifications &notifications, Platform::Autostart &autostart,
             RecordingHardware *recording = nullptr, QObject *parent = nullptr);
    ~AppModel() override;

    SessionStore *session() const { return m_shared->session.get(); }
    /// The environment's switches, read once at start-up.
    const Capabilities &capabilities() const { return m_shared->capabilities; }
    /// Where the service lives, read once at start-up.
    const Backend::BaseUrls &baseUrls() const { return m_shared->baseUrls; }
    /// The pictures of services and applications, lent to the engine.
    Design::PlatformIcons *icons() const { return m_shared->icons.get(); }
    /// The app's one QML engine: the floating panels draw with it, and main
    /// makes the main window with it.
    QQmlEngine *engine() const { return m_shared->engine.get(); }
    Settings *settings() const { return m_shared->settings.get(); }
    NotesStore *notes() const { return m_notesUnit->notes.get(); }
    DictationStore *dictation() const { return m_dictationUnit->store.get(); }
    AudioPlayer *player() const { return m_notesUnit->player.get(); }
    CommandStore *command() const { return m_paletteUnit->store.get(); }
    /// The palette's way into this object; main gives it the quit path.
    PaletteHost *paletteHost() const { return m_paletteUnit->host.get(); }
    QuitQuestion *quitQuestion() const { return m_paletteUnit->quitQuestion.get(); }
    /// The app's ordinary quit path (main's), for the self-tests' "--quit-after".
    void setQuit(std::function<void()> quit) { m_quit = std::move(quit); }
    AskStore *ask() const { return m_shared->ask.get(); }
    WorkspaceStore *workspace() const { return m_shared->workspace.get(); }
    OnboardingSync *onboarding() const { return m_settingsUnit->onboarding.get(); }
    NoteReadyNotifier *noteReady() const { return m_notesUnit->noteReady.get(); }
    IntegrationsStore *integrations() const { return m_shared->integrations.get(); }
    /// The application (main's): pages that act when it becomes active
    /// follow its signals. None in tests that don't give one.
    void setApplicationHost(Platform::ApplicationHost *host);
    TasksStore *tasks() const { return m_tasksUnit->store.get(); }
    ShapesStore *shapes() const { return m_notesUnit->shapes.get(); }
    CaptureStore *capture() const { return m_captureUnit->capture.get(); }
    DictationLog &dictationLog() const { return *m_shared->dictationLog; }
    UploadCenter *uploads() const { return m_captureUnit->uploads.get(); }
    MeetingDetector *meetings() const { return m_captureUnit->meetings.get(); }
    DictationController *dictationController() const { return m_dictationUnit->controller.get(); }
    /// The typing stack dictation types through (its focus probe and
    /// inserter); null without this computer's hardware.
    DictationTyping *dictationTyping() const { return m_dictationUnit->typing.get(); }
    SpotterController *spotter() const { return m_askUnit->spotter.get(); }
    UpdateStore *updates() const { return m_updatesUnit->store.get(); }
    UpdateIslandController *updateIsland() const { return m_updatesUnit->island.get(); }
    UpdateWelcomeModel *updateWelcome() const { return m_updatesUnit->welcome.get(); }
    const std::optional<QString> &justUpdatedTo() const { return m_updatesUnit->justUpdatedTo; }
    KeyPickerTarget *keyTarget() const { return m_dictationUnit->keyTarget.get(); }
    NotesPageHost *notesHost() const { return m_notesUnit->host.get(); }
    /// A fresh permissions holder over this session's permission probe and
    /// the remembered system-audio grant, for a screen or a one-off request.
    std::unique_ptr<Permissions> makePermissions() const;
    AskPageHost *askHost() const { return m_askUnit->host.get(); }
    DictationPageHost *dictationPageHost() const { return m_dictationUnit->pageHost.get(); }
    /// When the desktop is asked to lend its keyboard; null on X11 and
    /// without this computer's hardware.
    TypingConsent *typingConsent() const { return m_dictationUnit->consent.get(); }
    /// Presses of the desktop's own dictation shortcut ("velto --dictate").
    ShortcutPresses *shortcutPresses() const { return m_dictationUnit->presses.get(); }
    /// Builds the dictation island (X11 only; once): its window and GL
    /// set-up are left for after the main window's first frame.
    void buildIsland();

    /// The main window's navigation: its page, the note open, the settings
    /// tab; main brings the window forward when it asks.
    Navigation *navigation() const { return m_shared->navigation.get(); }
    SettingsPageHost *settingsHost() const { return m_settingsUnit->host.get(); }

    /// The signed-in shell's model (the record button, the sidebar, the
    /// pages' hosts).
    ShellModel *shell() const { return m_shell.get(); }
    /// The main window's model: what it shows, and the first run's flow.
    RootViewModel *rootView() const { return m_rootView.get(); }

    /// What the tray menu reads and acts on.
    TrayMenuModel::Parts trayMenuParts() const;

    /// How many times each loop has run (diagnostics and tests).
    int sessionLoopRuns() const;
    int updateLoopRuns() const;
    int notesLoopRuns() const;

private:
    void launch();

    // What every feature is built with, then the hand-overs between the
    // features, made before any of them, then one unit per feature, each
    // made with the units it needs, so declared in that order and gone in
    // reverse.
    std::unique_ptr<SharedParts> m_shared;
    std::unique_ptr<AppHandovers> m_handovers;
    std::unique_ptr<CaptureAssembly> m_captureUnit;
    std::unique_ptr<NotesAssembly> m_notesUnit;
    std::unique_ptr<DictationAssembly> m_dictationUnit;
    std::unique_ptr<AskAssembly> m_askUnit;
    std::unique_ptr<TasksAssembly> m_tasksUnit;
    std::unique_ptr<UpdatesAssembly> m_updatesUnit;
    std::unique_ptr<SettingsAssembly> m_settingsUnit;
    // The palette reads every feature, so it is made after them and gone
    // before them.
    std::unique_ptr<PaletteAssembly> m_paletteUnit;
    // The shell's model reads the palette and every page's host.
    std::unique_ptr<ShellModel> m_shell;
    // The main window's model reads the session, the first run's stores
    // and the navigation; its flow goes with it, before them.
    std::unique_ptr<RootViewModel> m_rootView;
    // Keeps every feature (the palette among them) in step with the
    // session, so made at launch, after every unit, and gone before them.
    std::unique_ptr<SessionSteps> m_sessionSteps;
    // Every window's texts for a screen reader, the floating ones included.
    std::unique_ptr<Design::ReadableWindows> m_readableWindows;
    std::function<void()> m_quit;
};

} // namespace Velto
