#pragma once

#include "Features/Shell/Page.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

namespace Velto {

class AskPageHost;
class AskStore;
class CaptureAssembly;
class CaptureStore;
class CommandStore;
class DictationPageHost;
class IntegrationsStore;
class Navigation;
class NotesAssembly;
class NotesPageHost;
class SessionStore;
class Settings;
class SettingsPageHost;
class TasksPageHost;
class UpdateStore;
class UpdateWelcomeModel;
class WorkspaceStore;

namespace Platform {
class CursorStack;
}

/// The signed-in shell's state and actions: the page shown, the sidebar's
/// form and workspace role, the palette and the update welcome, the
/// sidebar's navigation, the window's keyboard shortcuts and the record
/// button; and what its pages, palette and banners are given. Any page
/// change closes the update welcome.
class ShellModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once with the app")
    Q_PROPERTY(int page READ page NOTIFY pageChanged)
    Q_PROPERTY(bool sidebarCollapsed READ sidebarCollapsed NOTIFY sidebarCollapsedChanged)
    Q_PROPERTY(bool inWorkspace READ inWorkspace NOTIFY workspaceChanged)
    Q_PROPERTY(QString workspaceRole READ workspaceRole NOTIFY workspaceChanged)
    Q_PROPERTY(bool paletteOpen READ paletteOpen NOTIFY paletteOpenChanged)
    /// The update welcome takes the page's place (open, with a release offered).
    Q_PROPERTY(bool showsWelcome READ showsWelcome NOTIFY showsWelcomeChanged)
    // What the shell's views are given.
    Q_MOC_INCLUDE("Auth/SessionStore.h")
    Q_PROPERTY(Velto::SessionStore *session READ session CONSTANT)
    Q_MOC_INCLUDE("Features/Capture/CaptureStore.h")
    Q_PROPERTY(Velto::CaptureStore *capture READ capture CONSTANT)
    Q_MOC_INCLUDE("Features/Command/CommandStore.h")
    Q_PROPERTY(Velto::CommandStore *command READ command CONSTANT)
    Q_MOC_INCLUDE("Features/Update/UpdateWelcomeModel.h")
    Q_PROPERTY(Velto::UpdateWelcomeModel *updateWelcome READ updateWelcome CONSTANT)
    Q_MOC_INCLUDE("Features/Notes/NotesPage.h")
    Q_PROPERTY(Velto::NotesPageHost *notesHost READ notesHost CONSTANT)
    Q_MOC_INCLUDE("Features/Ask/AskPageHost.h")
    Q_PROPERTY(Velto::AskPageHost *askHost READ askHost CONSTANT)
    Q_MOC_INCLUDE("Features/Dictation/Page/DictationPageHost.h")
    Q_PROPERTY(Velto::DictationPageHost *dictationPageHost READ dictationPageHost CONSTANT)
    Q_MOC_INCLUDE("Features/Settings/Page/SettingsPageHost.h")
    Q_PROPERTY(Velto::SettingsPageHost *settingsHost READ settingsHost CONSTANT)
    Q_MOC_INCLUDE("Features/Tasks/TasksPage.h")
    Q_PROPERTY(Velto::TasksPageHost *tasksHost READ tasksHost CONSTANT)
    /// The cursor stack the Tasks board's drags push onto; a platform type
    /// no QML module declares, so given as an object.
    Q_PROPERTY(QObject *cursors READ cursorsObject CONSTANT)
    Q_MOC_INCLUDE("Features/Workspace/WorkspaceStore.h")
    Q_PROPERTY(Velto::WorkspaceStore *workspace READ workspace CONSTANT)
    Q_MOC_INCLUDE("Features/Integrations/IntegrationsStore.h")
    Q_PROPERTY(Velto::IntegrationsStore *integrations READ integrations CONSTANT)
    /// The application as the windowing system sees it (the Integrations
    /// page follows it); a platform type, given as an object. None in tests
    /// that don't give one.
    Q_PROPERTY(QObject *applicationHost READ applicationHost NOTIFY applicationHostChanged)
public:
    /// What the shell reads and acts on, made before it by the root object.
    struct Parts {
        Navigation *navigation = nullptr;
        Settings *settings = nullptr;
        WorkspaceStore *workspace = nullptr;
        CommandStore *command = nullptr;
        UpdateStore *updates = nullptr;
        AskStore *ask = nullptr;
        SessionStore *session = nullptr;
        CaptureStore *capture = nullptr;
        IntegrationsStore *integrations = nullptr;
        UpdateWelcomeModel *updateWelcome = nullptr;
        NotesPageHost *notesHost = nullptr;
        AskPageHost *askHost = nullptr;
        DictationPageHost *dictationPageHost = nullptr;
        SettingsPageHost *settingsHost = nullptr;
        TasksPageHost *tasksHost = nullptr;
        Platform::CursorStack *cursors = nullptr;
        /// The record button's recording (started and stopped as the tray's
        /// and the palette's are).
        CaptureAssembly *recording = nullptr;
        /// The admin dashboard's member notes.
        NotesAssembly *memberNotes = nullptr;
    };

    explicit ShellModel(Parts parts, QObject *parent = nullptr);

    /// What the page panel shows: the welcome only when it is open and a
    /// release is offered.
    static bool showsWelcome(bool welcomeOpen, bool offered);

    int page() const;
    bool sidebarCollapsed() const;
    bool inWorkspace() const;
    QString workspaceRole() const;
    bool paletteOpen() const;
    bool showsWelcome() const;

    SessionStore *session() const { return m_parts.session; }
    CaptureStore *capture() const { return m_parts.capture; }
    CommandStore *command() const { return m_parts.command; }
    UpdateWelcomeModel *updateWelcome() const { return m_parts.updateWelcome; }
    NotesPageHost *notesHost() const { return m_parts.notesHost; }
    AskPageHost *askHost() const { return m_parts.askHost; }
    DictationPageHost *dictationPageHost() const { return m_parts.dictationPageHost; }
    SettingsPageHost *settingsHost() const { return m_parts.settingsHost; }
    TasksPageHost *tasksHost() const { return m_parts.tasksHost; }
    QObject *cursorsObject() const;
    WorkspaceStore *workspace() const { return m_parts.workspace; }
    IntegrationsStore *integrations() const { return m_parts.integrations; }
    QObject *applicationHost() const { return m_applicationHost; }
    void setApplicationHost(QObject *host);

    /// A sidebar row: closes an open update welcome, then shows `page`.
    Q_INVOKABLE void go(int page);
    /// A page shortcut: shows `page` when it is not already shown.
    Q_INVOKABLE void goTo(int page);
    Q_INVOKABLE void toggleSidebar();
    /// Ctrl+K: opens the palette, or closes it when open.
    Q_INVOKABLE void togglePalette();
    /// Ctrl+J: closes the palette and focuses the Ask box.
    Q_INVOKABLE void focusAsk();
    /// Ctrl+Shift+O: closes the palette, shows Ask and starts a new chat.
    Q_INVOKABLE void newChat();
    /// The record button's start and stop.
    Q_INVOKABLE void startRecording();
    Q_INVOKABLE void stopRecording();
    /// The admin dashboard's member note opens on the notes page.
    Q_INVOKABLE void openMemberNote(const QString &id);
    /// The number shortcuts' pages, in order: notes, ask, dictation, tasks.
    Q_INVOKABLE static QList<int> numberedPages();

signals:
    void pageChanged();
    void sidebarCollapsedChanged();
    void workspaceChanged();
    void paletteOpenChanged();
    void showsWelcomeChanged();
    void applicationHostChanged();

private:
    void setPage(Page page);

    Parts m_parts;
    QPointer<QObject> m_applicationHost;
};

} // namespace Velto
