pragma ComponentBehavior: Bound

import QtQuick
import Velto.Design
import Velto.Shell
import Velto.Workspace

// The admin dashboard: for owners and admins the workspace's health in
// three tiles and the notes of its members; for everyone else one line.
// What it shows is decided by `admin` (AdminView).
Item {
    id: root
    /// The app's workspace store.
    required property WorkspaceStore store
    /// A member's note was chosen (its id).
    signal openNote(string id)
    objectName: "AdminDashboard"

    readonly property AdminView admin: AdminView {
        objectName: "adminView"
        store: root.store
        onOpen: id => root.openNote(id)
    }
    Component.onCompleted: admin.show()

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + 40 + 104
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        // Plain columns with fixed widths: wrapped text inside nested
        // layouts loops the polish.
        Column {
            id: column
            width: Math.min(960, scroller.width - 80)
            x: Math.max(40, (scroller.width - width) / 2)
            y: 40
            spacing: 0

            PageHeader {
                objectName: "adminHeader"
                width: column.width
                title: root.admin.title
                subtitle: root.admin.subtitle
            }

            Item {
                width: column.width
                height: 32 + workspaceLoading.implicitHeight
                visible: root.admin.state === "loading"
                WorkspaceLoading {
                    id: workspaceLoading
                    objectName: "workspaceLoading"
                    y: 32
                    width: parent.width
                    text: "Fetching your workspace"
                }
            }

            Item {
                width: column.width
                height: 28 + tiles.height
                visible: root.admin.state === "health"
                Grid {
                    id: tiles
                    objectName: "healthTiles"
                    y: 28
                    width: parent.width
                    columns: Math.max(1, Math.min(3, Math.floor((width + 12) / (220 + 12))))
                    rowSpacing: 12
                    columnSpacing: 12
                    Repeater {
                        model: root.admin.tiles
                        StatTile {
                            required symbol
                            required label
                            required value
                            required hint
                            width: (tiles.width - (tiles.columns - 1) * 12) / tiles.columns
                        }
                    }
                }
            }

            Text {
                textFormat: Text.PlainText
                topPadding: 28
                bottomPadding: 10
                visible: root.admin.state === "health"
                text: "Notes by member"
                font: Theme.vtHeading
                color: Theme.text
            }

            Item {
                width: column.width
                height: notesLoading.implicitHeight + 40
                visible: root.admin.state === "health" && root.admin.notesState === "loading"
                WorkspaceLoading {
                    id: notesLoading
                    objectName: "notesLoading"
                    y: 20
                    width: parent.width
                    text: "Fetching the workspace's notes"
                }
            }

            Rectangle {
                objectName: "notesCard"
                width: column.width
                height: root.admin.notesState === "empty" ? emptyText.implicitHeight + 72 : notesColumn.height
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
                        model: root.admin.notesState === "list" ? root.admin.rows : null
                        Column {
                            id: noteRow
                            required property string noteId
                            required property string initials
                            required property string title
                            required property string detail
                            required property string date
                            required property bool last
                            width: notesColumn.width
                            MemberNoteRow {
                                width: parent.width
                                initials: noteRow.initials
                                title: noteRow.title
                                detail: noteRow.detail
                                date: noteRow.date
                                onClicked: root.admin.choose(noteRow.noteId)
                            }
                            Hairline {
                                visible: !noteRow.last
                                x: 58
                                width: parent.width - 58
                            }
                        }
                    }
                }
            }

            Text {
                textFormat: Text.PlainText
                topPadding: 12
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
