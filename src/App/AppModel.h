#pragma once

#include "App/Capabilities.h"
#include "Backend/Backend.h"
#include "Core/Async/Tasks.h"
#include "Features/Settings/SettingsTab.h"
#include "Features/Shell/Page.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUuid>
#include <QtGui/QColor>
#include <QtQml/QQmlEngine>

#include <functional>
#include <memory>
#include <optional>

namespace Velto {

class AskStore;
class Permissions;
class AudioPlayer;
class CaptureStore;
struct RecordingHardware;
class CommandStore;
class DictationFixtureStore;
class PaletteHost;
class DictationCircles;
class DictationController;
class DictationMic;
class DictationPane;
class SpotterSettingsPane;
class DictationTyping;
class DictationStore;
class LocalDraft;
class IntegrationsStore;
class KeyPickerActivity;
class KeyPickerTarget;
namespace CallSource {
class Index;
}
namespace Design {
class PlatformIcons;
class ScreenShareVisibility;
}
class MeetingDetector;
class MeetingSenses;
class MeetingLog;
class DictationLog;
class NoteReadyNotifier;
class NotesStore;
class NotesPageHost;
class AskPageHost;
class DictationPageHost;
class ObservationLoop;
class OnboardingSync;
struct OnboardingFlowDeps;
struct TestNoteStepDeps;
class SessionStore;
class Settings;
class SettingsPageHost;
class ScreenShareSettings;
class ShapesStore;
class SpotterController;
class TasksStore;
class TasksPageHost;
class UpdateIslandController;
class WarmthSource;
class IslandController;
class IslandScreens;
class IslandViews;
class UpdateInstaller;
class UpdateIslandViews;
class UpdateStore;
class UpdatesGroupModel;
class UpdateWelcomeModel;
class UploadCenter;
class WorkspaceStore;

namespace Platform {
class ApplicationHost;
class OpenDialog;
struct Services;
class WebSockets;
class CursorStack;
class DesktopMicPermission;
class MicPermission;
class PermissionProbe;
class CaptureBackend;
class InputDeviceReader;
class SleepWatch;
class ScreenGrabber;
class SpeechRecognizer;
namespace Apps {
class AppIcons;
class RunningApps;
}
namespace Language {
class LanguageRecognizer;
}
namespace Keys {
class HotKeys;
struct SystemKeys;
class QtLocalKeyMonitor;
}
class FloatingPanels;
class Compositing;
struct FloatingLook;
class EdgePanels;
class WindowSharingLayer;
class LoginItem;
class Notifications;
class Clipboard;
class FileReveal;
class SaveDialog;
class ScreenSource;
class Ticker;
class Clock;
class UserDefaults;
namespace Accessibility {
class AtspiBrowserWindows;
class AtspiDesktop;
} // namespace Accessibility
} // namespace Platform

/// A request to open a note, at a moment and with a way back. Every request
/// carries a fresh token, so it never equals an earlier one.
struct NoteRequest {
    QString id;
    std::optional<qint64> startMs;
    std::optional<Page> returnTo;
    QUuid token = QUuid::createUuid();
    bool operator==(const NoteRequest &) const = default;
};

/// The root object: builds, owns and wires every store and controller for
/// the life of the process, keeps them in step with the session, the update
/// offer and the notes list, and holds the main window's navigation state.
class AppModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once by main")
    Q_MOC_INCLUDE("Auth/SessionStore.h")
    Q_MOC_INCLUDE("Features/Settings/Store/Settings.h")
    Q_MOC_INCLUDE("Features/Notes/NotesStore.h")
    Q_MOC_INCLUDE("Features/Capture/CaptureStore.h")
    Q_MOC_INCLUDE("Features/Dictation/Keys/KeyPicker.h")
    Q_MOC_INCLUDE("Features/Notes/NotesPage.h")
    Q_MOC_INCLUDE("Features/Command/CommandStore.h")
    Q_MOC_INCLUDE("Features/Workspace/WorkspaceStore.h")
    Q_MOC_INCLUDE("Features/Integrations/IntegrationsStore.h")
    Q_PROPERTY(Velto::SessionStore *session READ session CONSTANT)
    Q_PROPERTY(Velto::Settings *settings READ settings CONSTANT)
    Q_PROPERTY(Velto::NotesStore *notes READ notes CONSTANT)
    Q_PROPERTY(Velto::CaptureStore *capture READ capture CONSTANT)
    Q_MOC_INCLUDE("Features/Update/UpdateWelcomeModel.h")
    /// What the update welcome shows in the page area.
    Q_PROPERTY(Velto::UpdateWelcomeModel *updateWelcome READ updateWelcome CONSTANT)
    /// The command palette's store.
    Q_PROPERTY(Velto::CommandStore *command READ command CONSTANT)
    /// Where key pickers write the chosen dictation key.
    Q_PROPERTY(Velto::KeyPickerTarget *keyTarget READ keyTarget CONSTANT)
    /// What every notes page works with.
    Q_PROPERTY(Velto::NotesPageHost *notesHost READ notesHost CONSTANT)
    // The Ask page's conversation as its views show it.
    Q_MOC_INCLUDE("Features/Ask/AskPageHost.h")
    Q_PROPERTY(Velto::AskPageHost *askHost READ askHost CONSTANT)
    // The dictation page's model.
    Q_MOC_INCLUDE("Features/Dictation/Page/DictationPageHost.h")
    Q_PROPERTY(Velto::DictationPageHost *dictationPageHost READ dictationPageHost CONSTANT)
    Q_PROPERTY(Velto::WorkspaceStore *workspace READ workspace CONSTANT)
    // --- Tasks board (begin): the tasks store and the cursor stack its drags push onto.
    Q_PROPERTY(QObject *tasksStore READ tasksStoreObject CONSTANT)
    Q_PROPERTY(QObject *cursors READ cursorsObject CONSTANT)
    /// What every Tasks page works with.
    Q_PROPERTY(QObject *tasksHost READ tasksHostObject CONSTANT)
    // --- Tasks board (end)
    Q_PROPERTY(Velto::IntegrationsStore *integrations READ integrations CONSTANT)
    // --- Integrations page (begin): the application as the windowing system sees it.
    Q_PROPERTY(QObject *applicationHost READ applicationHostObject NOTIFY applicationHostChanged)
    // --- Integrations page (end)
    Q_PROPERTY(Velto::Page page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(QString openNoteID READ openNoteIdText NOTIFY openNoteIDChanged)
    Q_PROPERTY(bool wantsKeyPicker READ wantsKeyPicker WRITE setWantsKeyPicker NOTIFY wantsKeyPickerChanged)
    Q_PROPERTY(int settingsTab READ settingsTabIndex NOTIFY settingsTabChanged)
    /// What every settings page works with.
    Q_MOC_INCLUDE("Features/Settings/Page/SettingsPageHost.h")
    Q_PROPERTY(Velto::SettingsPageHost *settingsHost READ settingsHost CONSTANT)
    /// The version an update just installed (the receipt taken at launch),
    /// empty otherwise; only the onboarding's welcome shows it.
    Q_PROPERTY(QString justUpdatedTo READ justUpdatedToText CONSTANT)
public:
    /// `recording` is what recordings run on (main's); without it the
    /// capture store cannot record.
    AppModel(Platform::Services &services, Platform::Notifications &notifications, Platform::LoginItem &loginItem,
             RecordingHardware *recording = nullptr, QObject *parent = nullptr);
    ~AppModel() override;

    SessionStore *session() const { return m_session.get(); }
    /// The environment's switches, read once at start-up.
    const Capabilities &capabilities() const { return m_capabilities; }
    /// Where the service lives, read once at start-up.
    const Backend::BaseUrls &baseUrls() const { return m_baseUrls; }
    /// The pictures of services and applications, lent to the engine.
    Design::PlatformIcons *icons() const { return m_icons.get(); }
    /// The app's one QML engine: the floating panels draw with it, and main
    /// makes the main window with it.
    QQmlEngine *engine() const { return m_panelEngine.get(); }
    Settings *settings() const { return m_settings.get(); }
    NotesStore *notes() const { return m_notes.get(); }
    DictationStore *dictation() const { return m_dictation.get(); }
    AudioPlayer *player() const { return m_player.get(); }
    CommandStore *command() const { return m_command.get(); }
    /// The palette's way into this object; main gives it the quit path.
    PaletteHost *paletteHost() const { return m_paletteHost.get(); }
    /// The app's ordinary quit path (main's), for the self-tests' "--quit-after".
    void setQuit(std::function<void()> quit) { m_quit = std::move(quit); }
    AskStore *ask() const { return m_ask.get(); }
    WorkspaceStore *workspace() const { return m_workspace.get(); }
    OnboardingSync *onboarding() const { return m_onboarding.get(); }
    NoteReadyNotifier *noteReady() const { return m_noteReady.get(); }
    IntegrationsStore *integrations() const { return m_integrations.get(); }
    // --- Integrations page (begin)
    /// The application (main's): pages that act when it becomes active
    /// follow its signals. None in tests that don't give one.
    void setApplicationHost(Platform::ApplicationHost *host);
    QObject *applicationHostObject() const;
    // --- Integrations page (end)
    TasksStore *tasks() const { return m_tasks.get(); }
    QObject *tasksStoreObject() const;
    /// The app's cursor stack (Qt's override cursor).
    Platform::CursorStack *cursors() const { return m_cursors.get(); }
    QObject *cursorsObject() const;
    /// Opens a task's note on the notes page; its back button returns to Tasks.
    Q_INVOKABLE void openTaskNote(const QString &noteId);
    TasksPageHost *tasksHost() const { return m_tasksHost.get(); }
    QObject *tasksHostObject() const;
    ShapesStore *shapes() const { return m_shapes.get(); }
    CaptureStore *capture() const { return m_capture.get(); }
    MeetingLog *meetingLog() const { return m_meetingLog.get(); }
    DictationLog &dictationLog() const { return *m_dictationLog; }
    UploadCenter *uploads() const { return m_uploads.get(); }
    MeetingDetector *meetings() const { return m_meetings.get(); }
    DictationController *dictationController() const { return m_dictationController.get(); }
    /// The typing stack dictation types through (its focus probe and
    /// inserter); null without this computer's hardware.
    DictationTyping *dictationTyping() const { return m_dictationTyping.get(); }
    SpotterController *spotter() const { return m_spotter.get(); }
    UpdateStore *updates() const { return m_updates.get(); }
    UpdateIslandController *updateIsland() const { return m_updateIsland.get(); }
    UpdateWelcomeModel *updateWelcome() const { return m_updateWelcome.get(); }
    const std::optional<QString> &justUpdatedTo() const { return m_justUpdatedTo; }
    QString justUpdatedToText() const { return m_justUpdatedTo.value_or(QString()); }
    KeyPickerTarget *keyTarget() const { return m_keyTarget.get(); }
    NotesPageHost *notesHost() const { return m_notesHost.get(); }
    /// What a first-run flow is made with; the root view makes a new flow
    /// each time it shows one.
    OnboardingFlowDeps onboardingFlowDeps() const;
    /// What the first run's test recording works with.
    TestNoteStepDeps testNoteStepDeps() const;
    /// A fresh permissions holder over this session's permission probe and
    /// the remembered system-audio grant, for a screen or a one-off request.
    std::unique_ptr<Permissions> makePermissions() const;
    /// The permissions and voice steps' part of the flow's deps.
    void setupStepsDeps(OnboardingFlowDeps &deps) const;
    /// What this session allows; none without the system's hardware (tests).
    Platform::PermissionProbe *permissionProbe() const { return m_permissionProbe.get(); }
    AskPageHost *askHost() const { return m_askHost.get(); }
    DictationPageHost *dictationPageHost() const { return m_dictationPageHost.get(); }
    /// The user defaults every store reads ("onboardingDone" for the root view).
    Platform::UserDefaults *defaults() const { return m_defaults; }

    /// Builds the dictation island (X11 only; once): its window and GL
    /// set-up are left for after the main window's first frame.
    void buildIsland();

    /// Brings the main window forward; installed by the main window.
    std::function<void()> openMain() const { return m_openMain; }
    void setOpenMain(std::function<void()> open);

    Page page() const { return m_page; }
    void setPage(Page page);
    /// The sidebar's and Ctrl+number's choice: the page, or, when it is
    /// already shown, back to its start (a note open on the notes page closes).
    void choosePage(Page page);
    std::optional<QString> openNoteID() const { return m_openNoteID; }
    QString openNoteIdText() const { return m_openNoteID.value_or(QString()); }
    void setOpenNoteID(std::optional<QString> id);
    std::optional<NoteRequest> noteRequest() const { return m_noteRequest; }
    void setNoteRequest(std::optional<NoteRequest> request);
    bool wantsKeyPicker() const { return m_wantsKeyPicker; }
    void setWantsKeyPicker(bool wants);
    SettingsTab settingsTab() const { return m_settingsTab; }
    int settingsTabIndex() const { return int(m_settingsTab); }
    void setSettingsTab(SettingsTab tab);
    SettingsPageHost *settingsHost() const { return m_settingsHost.get(); }
    QObject *settingsHostObject() const;

    /// Opens a member's note from the admin dashboard: the notes store
    /// remembers its summary, a fresh request names the dashboard as the way
    /// back, and the notes page shows. Nothing for a note the workspace
    /// store does not list.
    Q_INVOKABLE void openMemberNote(const QString &id);

    /// The shell's and menu's actions.
    Q_INVOKABLE void focusAsk();
    Q_INVOKABLE void startRecording();
    Q_INVOKABLE void stopRecording();
    Q_INVOKABLE void toggleSidebar();
    /// "Check dictation here" from the palette or the Dictation settings;
    /// the menu's model runs it, as it does from the tray.
    Q_INVOKABLE void checkDictationHere() { emit dictationCheckRequested(); }

    /// How many times each loop has run (diagnostics and tests).
    int sessionLoopRuns() const;
    int updateLoopRuns() const;
    int notesLoopRuns() const;

signals:
    void dictationCheckRequested();
    void applicationHostChanged();
    void openMainChanged();
    void pageChanged();
    /// The page shown was chosen again.
    void pageChosenAgain(Velto::Page page);
    void openNoteIDChanged();
    void noteRequestChanged();
    void wantsKeyPickerChanged();
    void settingsTabChanged();

private:
    void wire();
    void wireHandle(const Platform::Services &services);
    void wireSpotter(const Platform::Services &services);
    void launch(Platform::Services &services);
    void sessionTurn();
    /// Every store back to signed out; what the last user left goes too.
    void signedOutSteps();
    /// Empties what only a signed-in user fills (notes, palette, open note).
    void forgetUser();
    void updateTurn();
    void notesTurn();
    void callOpenMain() const;

    Platform::UserDefaults *m_defaults;
    // The environment's switches, read once at start-up.
    Capabilities m_capabilities;
    Backend::BaseUrls m_baseUrls;

    // Built in the constructor body in a fixed order; declared so that they
    // are destroyed in reverse.
    // Declared first so they outlive every store that writes into them.
    std::unique_ptr<MeetingLog> m_meetingLog;
    std::unique_ptr<DictationLog> m_dictationLog;
    std::function<void()> m_quit;
    // Made once for the whole app and handed to their users, so declared
    // before all of them: which call each note's recording came from (shared
    // with the launch's reading task), the keys sent to the app's windows
    // and the key pickers listening to them.
    std::shared_ptr<CallSource::Index> m_callSources;
    std::unique_ptr<Platform::Keys::QtLocalKeyMonitor> m_localKeys;
    std::unique_ptr<KeyPickerActivity> m_keyPickers;
    // The screen-share switches over the system's layer.
    std::unique_ptr<Platform::WindowSharingLayer> m_sharingLayer;
    std::unique_ptr<Design::ScreenShareVisibility> m_screenShare;
    // The pictures of services and applications every window draws from.
    std::unique_ptr<Design::PlatformIcons> m_icons;
    std::unique_ptr<SessionStore> m_session;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<ScreenShareSettings> m_screenShareSettings;
    std::unique_ptr<NotesStore> m_notes;
    std::unique_ptr<DictationStore> m_dictation;
    std::unique_ptr<AudioPlayer> m_player;
    std::unique_ptr<CommandStore> m_command;
    // --- Command palette (begin): what running its items acts through.
    std::unique_ptr<PaletteHost> m_paletteHost;
    std::unique_ptr<DictationFixtureStore> m_paletteFixtures;
    // --- Command palette (end)
    std::unique_ptr<AskStore> m_ask;
    std::unique_ptr<WorkspaceStore> m_workspace;
    std::unique_ptr<OnboardingSync> m_onboarding;
    std::unique_ptr<NoteReadyNotifier> m_noteReady;
    std::unique_ptr<IntegrationsStore> m_integrations;
    QPointer<QObject> m_applicationHost;
    std::unique_ptr<TasksStore> m_tasks;
    std::unique_ptr<TasksPageHost> m_tasksHost;
    std::unique_ptr<Platform::CursorStack> m_cursors;
    std::unique_ptr<ShapesStore> m_shapes;
    // Outlives the capture store, whose live words hold its sockets.
    std::unique_ptr<Platform::WebSockets> m_liveSockets;
    std::unique_ptr<CaptureStore> m_capture;
    std::unique_ptr<UploadCenter> m_uploads;
    // Whether a compositing manager runs, which every floating window
    // follows (opaque without one).
    std::unique_ptr<Platform::Compositing> m_compositing;
    // What meeting detection senses through and shows its card on.
    std::unique_ptr<Platform::ScreenSource> m_screens;
    std::unique_ptr<Platform::Ticker> m_cardTicker;
    std::unique_ptr<Platform::FloatingPanels> m_panels;
    std::unique_ptr<QQmlEngine> m_panelEngine; // the app's one engine (engine())
    std::unique_ptr<Platform::EdgePanels> m_edgePanels; // the recording's tab and column
    // Spotter's floating panel and its global shortcuts.
    std::unique_ptr<Platform::EdgePanels> m_spotterPanels;
    std::unique_ptr<Platform::Keys::HotKeys> m_spotterKeys;
    std::unique_ptr<Platform::Accessibility::AtspiBrowserWindows> m_browserWindows;
    std::unique_ptr<Platform::Accessibility::AtspiDesktop> m_desktop;
    std::unique_ptr<MeetingSenses> m_meetingSenses;
    std::unique_ptr<MeetingDetector> m_meetings;
    // What dictation is built on: this session's global keys, the
    // on-device recogniser and its draft facade.
    std::unique_ptr<Platform::Keys::SystemKeys> m_systemKeys;
    std::unique_ptr<Platform::DesktopMicPermission> m_micPermission;
    // The first-run flow's clock and microphone grant (a recording's own).
    Platform::Clock *m_flowClock = nullptr;
    Platform::MicPermission *m_flowMic = nullptr;
    // The dictation microphone, made once here with the sound server and
    // logind it runs on (its own sleep hold, apart from a recording's).
    std::unique_ptr<Platform::CaptureBackend> m_dictationCapture;
    std::unique_ptr<Platform::InputDeviceReader> m_dictationInput;
    std::unique_ptr<Platform::SleepWatch> m_dictationSleep;
    std::unique_ptr<DictationMic> m_dictationMic;
    std::unique_ptr<Platform::SpeechRecognizer> m_recognizer;
    std::unique_ptr<LocalDraft> m_localDraft;
    std::unique_ptr<Platform::Apps::AppIcons> m_appIcons;
    std::unique_ptr<Platform::Apps::RunningApps> m_runningApps;
    std::unique_ptr<Platform::ScreenGrabber> m_screenGrabber;
    // What this session allows, read by every permissions holder, and the
    // system-audio question a first request asks.
    std::unique_ptr<Platform::PermissionProbe> m_permissionProbe;
    std::unique_ptr<Platform::MicPermission> m_probeMic;
    std::function<QCoro::Task<>()> m_askSystemAudio;
    std::unique_ptr<Platform::Language::LanguageRecognizer> m_languageRecognizer;
    std::unique_ptr<DictationTyping> m_dictationTyping;
    std::unique_ptr<DictationCircles> m_dictationCircles;
    // The dictation controller's permissions holder, over the same probe.
    std::unique_ptr<Permissions> m_dictationPermissions;
    // When the last request to the API host went out (the dictation warm-up).
    std::unique_ptr<WarmthSource> m_apiWarmth;
    std::unique_ptr<DictationController> m_dictationController;
    std::unique_ptr<SpotterController> m_spotter;
    std::unique_ptr<UpdateInstaller> m_updateInstaller;
    std::unique_ptr<UpdateStore> m_updates;
    // The update island's own panel, screens and poll (X11 only), made
    // before its controller.
    std::unique_ptr<IslandScreens> m_updateIslandScreens;
    std::unique_ptr<Platform::FloatingPanels> m_updateIslandPanels;
    std::unique_ptr<Platform::Ticker> m_updateIslandTicker;
    std::unique_ptr<UpdateIslandViews> m_updateIslandViews;
    std::unique_ptr<UpdateIslandController> m_updateIsland;
    std::unique_ptr<UpdateWelcomeModel> m_updateWelcome;
    std::optional<QString> m_justUpdatedTo;
    // The dictation island at the top of the screen (X11 only).
    std::unique_ptr<IslandScreens> m_islandScreens;
    std::unique_ptr<Platform::FloatingPanels> m_islandPanels;
    std::unique_ptr<Platform::Ticker> m_islandTicker;
    std::unique_ptr<IslandViews> m_islandViews;
    std::unique_ptr<IslandController> m_island;
    Platform::Clock *m_islandClock = nullptr;
    /// How a floating window of the app draws, with `background` where it
    /// has to be opaque.
    Platform::FloatingLook floatingLook(const QColor &background) const;
    std::unique_ptr<KeyPickerTarget> m_keyTarget;
    // The notes page's copying and revealing, and what its pages share.
    std::unique_ptr<Platform::Clipboard> m_notesClipboard;
    std::unique_ptr<Platform::FileReveal> m_fileReveal;
    std::unique_ptr<Platform::SaveDialog> m_noteSaveDialog;
    std::unique_ptr<NotesPageHost> m_notesHost;
    // ---- the Ask page's views
    std::unique_ptr<Platform::OpenDialog> m_askOpenDialog;
    std::unique_ptr<AskPageHost> m_askHost;
    // ---- the dictation page
    std::unique_ptr<DictationPageHost> m_dictationPageHost;
    // ---- the settings page
    // Shown by the settings page, so made before it and gone after it.
    std::unique_ptr<UpdatesGroupModel> m_updatesGroup;
    std::unique_ptr<DictationPane> m_dictationPane;
    std::unique_ptr<SpotterSettingsPane> m_spotterPane;
    std::unique_ptr<SettingsPageHost> m_settingsHost;

    std::function<void()> m_openMain;
    Page m_page = Page::notes;
    std::optional<QString> m_openNoteID;
    std::optional<NoteRequest> m_noteRequest;
    bool m_wantsKeyPicker = false;
    SettingsTab m_settingsTab = SettingsTab::general;
    std::optional<QString> m_signedInAs;
    int m_keepDays = 7;

    ObservationLoop *m_sessionLoop = nullptr;
    ObservationLoop *m_updateLoop = nullptr;
    ObservationLoop *m_notesLoop = nullptr;
};

} // namespace Velto
