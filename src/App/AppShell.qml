import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.App
import Velto.Shell

// The signed-in window: the sidebar, the page on its panel with the record
// button at the panel's corner, the palette over everything, and the
// window's keys.
Item {
    id: root
    /// The shell's model: its state and actions, and what its pages are given.
    required property ShellModel shell
    /// Who is signed in, as the root view shows it.
    required property RootViewModel rootModel
    /// The room the record button takes at the panel's corner, margins
    /// included; the pages keep it free.
    readonly property real fabRoom: recordFab.width + 32

    objectName: "appShell"

    RowLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12

        Sidebar {
            Layout.fillHeight: true
            shell: root.shell
            userName: root.rootModel ? root.rootModel.userName : ""
            userEmail: root.rootModel ? root.rootModel.userEmail : ""
            userInitials: root.rootModel ? root.rootModel.userInitials : ""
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
                    active: !!root.shell && root.shell.showsWelcome
                    opacity: active ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }
                    Component.onCompleted: setSource("ShellUpdateWelcome.qml", { shellModel: root.shell })
                }
                // Each page is its own file, named here only by its address,
                // so its types compile when it is first shown rather than
                // when the shell loads (so do the welcome's and the
                // palette's). It is made with this shell, a typed required
                // property it reads everything else from.
                Loader {
                    id: pageView
                    objectName: "pageView"
                    anchors.fill: parent
                    active: !root.shell || !root.shell.showsWelcome
                    readonly property url page: ["ShellNotesPage.qml", "ShellAskPage.qml", "ShellDictationPage.qml",
                                                 "ShellTasksPage.qml", "ShellMembersPage.qml", "ShellAdminPage.qml",
                                                 "ShellIntegrationsPage.qml", "ShellSettingsPage.qml"][root.shell ? root.shell.page : 0]
                    function follow() { setSource(page, { appShell: root }) }
                    onPageChanged: follow()
                    Component.onCompleted: follow()
                }
            }

            RecordFab {
                id: recordFab
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 20
                capture: root.shell ? root.shell.capture : null
                onStart: if (root.shell) root.shell.startRecording()
                onStop: if (root.shell) root.shell.stopRecording()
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

            // Recordings a crash cut short, joined at launch, are said once.
            NoticeLine {
                objectName: "recoveredNotice"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 124
                line: root.shell && root.shell.capture.recovered !== "" ? root.shell.capture.recovered : null
                isError: true
                onClear: root.shell.capture.clearRecovered()
            }

            // A sign-in the keyring couldn't keep says so once, above where a
            // refused recording would (the top edge is the island's).
            NoticeLine {
                objectName: "keyringNotice"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 72
                line: root.shell && root.shell.session.keyringNotice !== "" ? root.shell.session.keyringNotice : null
                isError: true
                onClear: root.shell.session.clearKeyringNotice()
            }
        }
    }

    // The palette scales in slightly from its centre as it fades in, and
    // stays built until it has faded out.
    Item {
        id: paletteLayer
        anchors.fill: parent
        opacity: root.shell && root.shell.paletteOpen ? 1 : 0
        scale: root.shell && root.shell.paletteOpen ? 1 : 0.985
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
        Behavior on scale { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
        Loader {
            id: palette
            anchors.fill: parent
            active: paletteLayer.visible
            Component.onCompleted: setSource("ShellCommandPalette.qml", { shellModel: root.shell })
        }
    }

    // The window's keys.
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
        enabled: !!root.shell && root.shell.paletteOpen
        onActivated: root.shell.togglePalette()
    }
    Shortcut { sequence: "Ctrl+J"; onActivated: root.shell.focusAsk() }
    Shortcut { sequence: "Ctrl+Shift+O"; onActivated: root.shell.newChat() }
}
