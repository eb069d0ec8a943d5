import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velto.Design
import Velto.Notes
import Velto.Tasks

// One task on the board: its text, priority and due date, its note and
// owner, and the actions button while the pointer is over it. Every change
// goes to the store with this card's own task.
Item {
    id: root
    /// The tasks store.
    required property TasksStore store
    /// The task as a map (TaskViews).
    property var task: ({})
    /// The floating copy under a carried card: no hover, no clicks.
    property bool floating: false
    signal openNote(string noteId)

    readonly property bool hovering: !root.floating && hover.hovered
    readonly property var textLook: TaskViews.cardText(root.task)
    readonly property string avatar: TaskViews.avatarName(root.task)

    implicitWidth: 240
    implicitHeight: column.implicitHeight + 24

    HoverHandler {
        id: hover
        enabled: !root.floating
    }

    /// The floating copy's shadow is heavier.
    property color shadowColor: Qt.rgba(0, 0, 0, root.floating ? 0.4 : 0.25)
    Shadow {
        caster: face
        radius: 12
        blur: root.floating ? 14 : 4
        offsetY: root.floating ? 8 : 2
        color: root.shadowColor
    }
    Rectangle {
        id: face
        anchors.fill: parent
        radius: 12
        color: Qt.rgba(0.13, 0.13, 0.13, root.hovering ? 1 : 0.9)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, root.hovering ? 0.14 : 0.09)
    }

    ColumnLayout {
        id: column
        x: 12; y: 12
        width: root.width - 24
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Text {
                objectName: "cardText"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                textFormat: Text.PlainText
                text: root.textLook.text
                wrapMode: Text.Wrap
                font.family: Theme.vtBody.family
                font.pixelSize: 13
                font.strikeout: root.textLook.struck
                color: root.textLook.faint ? Theme.tertiary : Theme.text
            }
            TaskActionsButton {
                objectName: "cardActions"
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: -5
                Layout.rightMargin: -6
                opacity: root.hovering ? 1 : 0
                enabled: !root.floating
                task: root.task
                onMove: status => TaskViews.move(root.store, root.task, status)
                onSetPriority: priority => TaskViews.setPriority(root.store, root.task, priority)
                onRemove: TaskViews.remove(root.store, root.task)
            }
        }
        FlowRow {
            Layout.fillWidth: true
            spacing: 6
            PriorityBadge { priority: root.task.priority ?? null }
            DueDateControl {
                objectName: "cardDue"
                enabled: !root.floating
                task: root.task
                onSetDay: day => TaskViews.setDueDate(root.store, root.task, day)
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            NoteChip {
                objectName: "cardNote"
                Layout.fillWidth: true
                Layout.maximumWidth: implicitWidth
                enabled: !root.floating
                title: root.task.noteTitle ?? null
                onOpen: root.openNote(root.task.noteId)
            }
            Item { Layout.fillWidth: true }
            SpeakerAvatar {
                objectName: "cardAvatar"
                visible: root.avatar !== ""
                name: root.avatar
                size: 22
                HoverHandler { id: avatarHover }
                ToolTip.text: root.avatar
                ToolTip.visible: avatarHover.hovered
                ToolTip.delay: 500
            }
        }
    }
}
