import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.Shell
import Velto.Workspace

// The admin dashboard: for owners and admins the workspace's health in
// three tiles and the notes of its members; for everyone else one line.
// What it shows is decided by `admin` (AdminView).
Item {
    id: root
    /// The root object (AppModel).
    property var app: null
    objectName: "AdminDashboard"

    readonly property AdminView admin: AdminView {
        objectName: "adminView"
        store: root.app ? root.app.workspace : null
        onOpen: id => { if (root.app) root.app.openMemberNote(id) }
    }
    Component.onCompleted: admin.show()

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 40 + 104
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column
            width: Math.min(960, scroller.width - 80)
            x: Math.max(40, (scroller.width - width) / 2)
            y: 40
            spacing: 0

            PageHeader {
                objectName: "adminHeader"
                Layout.fillWidth: true
                title: root.admin.title
                subtitle: root.admin.subtitle
            }

            WorkspaceLoading {
                objectName: "workspaceLoading"
                Layout.topMargin: 32
                visible: root.admin.state === "loading"
                text: "Fetching your workspace"
            }

            GridLayout {
                objectName: "healthTiles"
                Layout.fillWidth: true
                Layout.topMargin: 28
                visible: root.admin.state === "health"
                columns: Math.max(1, Math.floor((column.width + 12) / (220 + 12)))
                rowSpacing: 12
                columnSpacing: 12
                Repeater {
                    model: root.admin.tiles
                    StatTile {
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.minimumWidth: 220
                        symbol: modelData.symbol
                        label: modelData.label
                        value: modelData.value
                        hint: modelData.hint
                    }
                }
            }

            Text {
                textFormat: Text.PlainText
                Layout.topMargin: 28
                Layout.bottomMargin: 10
                visible: root.admin.state === "health"
                text: "Notes by member"
                font: Theme.vtHeading
                color: Theme.text
            }

            WorkspaceLoading {
                objectName: "notesLoading"
                Layout.topMargin: 20
                Layout.bottomMargin: 20
                visible: root.admin.state === "health" && root.admin.notesState === "loading"
                text: "Fetching the workspace's notes"
            }

            Rectangle {
                objectName: "notesCard"
                Layout.fillWidth: true
                Layout.preferredHeight: root.admin.notesState === "empty" ? emptyText.implicitHeight + 72
                                                                           : notesColumn.implicitHeight
                visible: root.admin.state === "health" && root.admin.notesState !== "loading"
                radius: 14
                color: Theme.alpha(Theme.fill, 0.6)
                border.width: 1
                border.color: Theme.hairline
                clip: true

                Text {
                    id: emptyText
                    objectName: "notesEmpty"
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    visible: root.admin.notesState === "empty"
                    text: "No workspace notes from other members yet."
                    font: Theme.vtBody
                    color: Theme.secondary
                }

                Column {
                    id: notesColumn
                    width: parent.width
                    visible: root.admin.notesState === "list"
                    Repeater {
                        objectName: "noteRows"
                        model: root.admin.notesState === "list" ? root.admin.rows : []
                        Column {
                            required property var modelData
                            width: notesColumn.width
                            MemberNoteRow {
                                width: parent.width
                                note: modelData
                                onClicked: root.admin.choose(modelData.id)
                            }
                            Hairline {
                                visible: !modelData.last
                                x: 58
                                width: parent.width - 58
                            }
                        }
                    }
                }
            }

            Text {
                textFormat: Text.PlainText
                Layout.topMargin: 12
                visible: root.admin.state === "health"
                text: "Opening a member's note is recorded in the workspace audit log."
                font: Theme.vtCaption
                color: Theme.tertiary
            }
        }
    }

    NoticeLine {
        objectName: "adminNotice"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        line: root.admin.errorLine === undefined ? null : root.admin.errorLine
        isError: true
        onClear: root.admin.dismissError()
    }
}
