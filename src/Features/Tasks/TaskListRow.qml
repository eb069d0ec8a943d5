import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.Notes
import Velto.Tasks

// One task in a section card of the list: the tick, the title, a line of
// badges and chips, and the actions while the pointer is over the row.
// Every change goes to the store with this row's own task.
Item {
    id: root
    /// The tasks store.
    required property TasksStore store
    /// The task as a map (TaskViews).
    property var task: ({})
    /// Leave out the meeting chip (the section is that meeting).
    property bool hideNote: false
    signal openNote(string noteId)

    readonly property bool hovering: hover.hovered
    readonly property var title: TaskViews.cardText(root.task)
    readonly property bool done: root.task.status === "done"
    readonly property string owner: TaskViews.avatarName(root.task)

    implicitHeight: line.implicitHeight + 22

    HoverHandler { id: hover }
    Rectangle {
        anchors.fill: parent
        color: root.hovering ? Qt.rgba(1, 1, 1, 0.025) : "transparent"
    }

    RowLayout {
        id: line
        x: 14
        y: 11
        width: root.width - 28
        spacing: 12

        TaskCheckbox {
            objectName: "rowTick"
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 1
            checked: root.done
            onToggle: TaskViews.move(root.store, root.task, root.done ? "open" : "done")
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 7
            Text {
                objectName: "rowTitle"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: root.title.text
                wrapMode: Text.Wrap
                font.family: Theme.vtBody.family
                font.pixelSize: Theme.vtBody.pixelSize
                font.strikeout: root.title.struck
                color: root.title.faint ? Theme.tertiary : Theme.text
            }
            FlowRow {
                Layout.fillWidth: true
                spacing: 8
                PriorityBadge { priority: root.task.priority ?? null }
                StatusBadge { status: root.task.status ?? "" }
                DueDateControl {
                    objectName: "rowDue"
                    task: root.task
                    onSetDay: day => TaskViews.setDueDate(root.store, root.task, day)
                }
                Row {
                    objectName: "rowOwner"
                    visible: root.owner !== ""
                    height: 22
                    spacing: 6
                    SpeakerAvatar {
                        anchors.verticalCenter: parent.verticalCenter
                        name: root.owner
                        size: 18
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: root.owner
                        font: Theme.font(11.5)
                        color: Theme.secondary
                        maximumLineCount: 1
                    }
                }
                NoteChip {
                    objectName: "rowNote"
                    visible: !root.hideNote
                    title: root.task.noteTitle ?? null
                    onOpen: root.openNote(root.task.noteId)
                }
            }
        }
        TaskActionsButton {
            objectName: "rowActions"
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: -5
            opacity: root.hovering ? 1 : 0
            task: root.task
            onMove: status => TaskViews.move(root.store, root.task, status)
            onSetPriority: priority => TaskViews.setPriority(root.store, root.task, priority)
            onRemove: TaskViews.remove(root.store, root.task)
        }
    }
}
