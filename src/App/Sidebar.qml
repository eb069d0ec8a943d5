import QtQuick
import Velto.App
import Velto.Design
import Velto.Shell

// The sidebar on its glass: the rail fed from the shell's state; its
// collapse animates with the shell.
Item {
    id: root
    /// The shell's model (ShellModel).
    required property ShellModel shell
    property string userName: ""
    property string userEmail: ""
    property string userInitials: ""

    objectName: "sidebar"
    implicitWidth: rail.implicitWidth
    implicitHeight: rail.implicitHeight
    Behavior on implicitWidth { NumberAnimation { duration: 260; easing.type: Easing.OutCubic } }

    GlassPanel { anchors.fill: parent }

    SidebarRail {
        id: rail
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: root.width
        userName: root.userName
        userEmail: root.userEmail
        userInitials: root.userInitials
        collapsed: root.shell ? root.shell.sidebarCollapsed : false
        page: root.shell ? root.shell.page : 0
        inWorkspace: root.shell ? root.shell.inWorkspace : false
        role: root.shell ? root.shell.workspaceRole : ""
        onGo: page => { if (root.shell) root.shell.go(page) }
        onToggle: { if (root.shell) root.shell.toggleSidebar() }
    }

    // Behind a dialog or a side panel of the page the sidebar is dimmed as
    // the page is, and as dead: it takes neither clicks nor the pointer.
    readonly property bool dimmed: Overlays.showing > 0 && Overlays.covers(root)
    MouseArea {
        objectName: "sidebarScrim"
        anchors.fill: parent
        visible: root.dimmed
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: (wheel) => wheel.accepted = true
        Rectangle {
            anchors.fill: parent
            radius: 20
            color: Qt.rgba(0, 0, 0, 0.35)
        }
    }
}
