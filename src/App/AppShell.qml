import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.App
import Velto.Shell
import Velto.Command
import Velto.NotesPage
import Velto.Ask
import Velto.Dictation.Page
import Velto.Workspace
import Velto.Integrations
import Velto.Tasks
import Velto.Settings
import Velto.Update

// The pages reach the shell's ids from the page Loader; Qt 6.4 refuses to
// load bound components through a Loader, so they stay unbound and the
// linter is told their outer ids resolve.
// qmllint disable unqualified

// The signed-in window: the sidebar, the page on its panel with the record
// button at the panel's corner, the palette over everything, and the
// window's keys.
Item {
    id: root
    property var app: null
    property string userName: ""
    property string userEmail: ""
    property string userInitials: ""

    readonly property ShellModel shell: ShellModel {
        objectName: "shellModel"
        app: root.app
    }

    objectName: "appShell"

    RowLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12

        Sidebar {
            Layout.fillHeight: true
            shell: root.shell
            userName: root.userName
            userEmail: root.userEmail
            userInitials: root.userInitials
        }

        Item {
            id: panel
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: 0

            GlassPanel { anchors.fill: parent }

            Item {
                anchors.fill: parent
                clip: true

                Loader {
                    id: welcome
                    anchors.fill: parent
                    active: root.shell.showsWelcome
                    opacity: active ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }
                    sourceComponent: UpdateWelcome { model: root.app ? root.app.updateWelcome : null }
                }
                Loader {
                    id: pageView
                    objectName: "pageView"
                    anchors.fill: parent
                    active: !root.shell.showsWelcome
                    sourceComponent: [notesPage, askPage, dictationPage, tasksPage, membersPage, adminPage,
                                      integrationsPage, settingsPage][root.shell.page]
                }
            }

            RecordFab {
                id: recordFab
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 20
                app: root.app
            }

            // A refused recording says why, at the bottom of the page.
            NoticeLine {
                objectName: "recordNotice"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 20
                line: recordFab.model.notice !== "" ? recordFab.model.notice : null
                isError: true
                onClear: recordFab.model.clearNotice()
            }

            // A sign-in the keyring couldn't keep says so once, above where a
            // refused recording would (the top edge is the island's).
            NoticeLine {
                objectName: "keyringNotice"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 72
                line: root.app && root.app.session.keyringNotice !== "" ? root.app.session.keyringNotice : null
                isError: true
                onClear: root.app.session.clearKeyringNotice()
            }
        }
    }

    // The palette scales in slightly from its centre as it fades in, and
    // stays built until it has faded out.
    Item {
        id: paletteLayer
        anchors.fill: parent
        opacity: root.shell.paletteOpen ? 1 : 0
        scale: root.shell.paletteOpen ? 1 : 0.985
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
        Behavior on scale { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
        Loader {
            anchors.fill: parent
            active: paletteLayer.visible
            sourceComponent: CommandPalette {
                app: root.app
                // The store's close does nothing when its own key closed it first.
                onClose: root.app.command.close()
            }
        }
    }

    Component {
        id: notesPage
        NotesPage {
            host: root.app ? root.app.notesHost : null
            inWorkspace: !!root.app && root.app.workspace.inWorkspace
            workspaceName: root.app ? root.app.workspace.name : ""
            recordButtonRoom: recordFab.width + 32
        }
    }
    Component { id: askPage; AskPage { host: root.app.askHost; recordButtonRoom: recordFab.width + 32 } }
    Component { id: dictationPage; DictationPage { host: root.app.dictationPageHost } }
    Component { id: tasksPage; TasksPage { host: root.app.tasksHost; cursors: root.app.cursors } }
    Component { id: membersPage; MembersPage { store: root.app.workspace } }
    Component {
        id: adminPage
        AdminDashboard { store: root.app.workspace; onOpenNote: id => root.app.openMemberNote(id) }
    }
    Component { id: integrationsPage; IntegrationsPage { store: root.app.integrations; host: root.app.applicationHost } }
    Component { id: settingsPage; SettingsPage { app: root.app } }

    // The window's keys; Ctrl stands in for Command.
    Shortcut { sequence: "Ctrl+1"; onActivated: root.shell.goTo(0) }
    Shortcut { sequence: "Ctrl+2"; onActivated: root.shell.goTo(1) }
    Shortcut { sequence: "Ctrl+3"; onActivated: root.shell.goTo(2) }
    Shortcut { sequence: "Ctrl+4"; onActivated: root.shell.goTo(3) }
    Shortcut { sequence: "Ctrl+,"; onActivated: root.shell.goTo(7) }
    Shortcut { sequence: "Ctrl+\\"; onActivated: root.shell.toggleSidebar() }
    Shortcut { sequence: "Ctrl+K"; onActivated: root.shell.togglePalette() }
    // Escape closes the open palette wherever the focus is.
    Shortcut {
        sequence: "Escape"
        enabled: root.shell.paletteOpen
        onActivated: root.shell.togglePalette()
    }
    Shortcut { sequence: "Ctrl+J"; onActivated: root.shell.focusAsk() }
    Shortcut { sequence: "Ctrl+Shift+O"; onActivated: root.shell.newChat() }
}
