import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velto.Design
import Velto.Tasks

// Adds a task of the user's own to one of their meetings. It closes once
// the service took the task; a failure keeps it open with every input (the
// page shows why).
DialogCard {
    id: root
    /// The tasks store.
    required property TasksStore store
    readonly property AddTaskDialogModel model: AddTaskDialogModel {
        store: root.store
        onAdded: root.close()
    }
    property bool picking: false
    onPickingChanged: root.picking ? popover.open() : popover.close()

    cardWidth: 440
    escapes: true
    // Return in any of its fields adds the task.
    returns: true
    onReturnPressed: root.model.submit()
    initialFocus: taskField
    Component.onCompleted: root.model.start()

    ColumnLayout {
        width: parent.width
        spacing: 16

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            Text {
                textFormat: Text.PlainText
                text: "Add a task"
                font: Theme.vtHeading
                color: Theme.text
            }
            Text {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: "Attach a task to one of your meetings. It shows up alongside the action items extracted from that note."
                font: Theme.vtBody
                color: Theme.secondary
                wrapMode: Text.WordWrap
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            DialogLabel { text: "Task" }
            DialogField {
                id: taskField
                objectName: "taskText"
                Layout.fillWidth: true
                placeholder: "e.g. Send the revised proposal"
                text: root.model.text
                onTextEdited: root.model.text = text
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            DialogLabel { text: "Meeting" }
            DialogField {
                objectName: "meetingFilter"
                visible: root.model.showsFilter
                Layout.fillWidth: true
                placeholder: "Filter meetings"
                text: root.model.noteFilter
                onTextEdited: root.model.noteFilter = text
            }
            MenuPill {
                objectName: "meetingPill"
                Layout.fillWidth: true
                enabled: root.model.pickerEnabled
                value: root.model.noteId
                options: root.model.noteOptions
                onPick: id => root.model.noteId = id
            }
            Text {
                objectName: "noMeetings"
                visible: root.model.noMeetings
                textFormat: Text.PlainText
                text: "No processed meetings yet. Record one first."
                font: Theme.vtCaption
                color: Theme.tertiary
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                spacing: 6
                DialogLabel { text: "Assignee" }
                DialogField {
                    objectName: "assignee"
                    Layout.fillWidth: true
                    placeholder: "Optional"
                    text: root.model.assignee
                    onTextEdited: root.model.assignee = text
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                spacing: 6
                DialogLabel { text: "Due date" }
                AbstractButton {
                    id: due
                    objectName: "dueButton"
                    Layout.fillWidth: true
                    implicitHeight: 32
                    padding: 0
                    onClicked: root.picking = true
                    background: Rectangle {
                        radius: 9
                        color: Theme.fill
                        border.width: 1
                        border.color: Theme.hairline
                    }
                    contentItem: RowLayout {
                        spacing: 6
                        Text {
                            objectName: "dueText"
                            Layout.leftMargin: 12
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: root.model.dueText
                            font: Theme.font(12, Font.Medium)
                            color: root.model.hasDue ? Theme.text : Theme.tertiary
                            maximumLineCount: 1
                            elide: Text.ElideRight
                        }
                        SymbolImage {
                            Layout.rightMargin: 12
                            symbol: "calendar"
                            size: 10
                            color: Theme.tertiary
                        }
                    }
                    DuePopover {
                        id: popover
                        objectName: "dialogDuePopover"
                        // Below the button, its arrow on the button's bottom edge.
                        x: Math.round((due.width - width) / 2)
                        y: due.height + 8
                        initial: root.model.dueDate
                        onClosed: root.picking = false
                        onCommit: day => {
                            root.model.dueDate = day
                            root.picking = false
                        }
                        onCancel: root.picking = false
                    }
                }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            DialogLabel { text: "Priority" }
            MenuPill {
                objectName: "priorityPill"
                Layout.fillWidth: true
                value: root.model.priority
                options: root.model.priorityOptions
                onPick: id => root.model.priority = id
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 8
            Item { Layout.fillWidth: true }
            VeltoButton {
                objectName: "cancelButton"
                text: "Cancel"
                variant: ButtonLook.Ghost
                size: ButtonLook.Small
                onClicked: root.close()
            }
            VeltoButton {
                objectName: "submitButton"
                text: root.model.submitText
                variant: ButtonLook.Primary
                size: ButtonLook.Small
                loading: root.model.saving
                enabled: root.model.canSubmit
                onClicked: root.model.submit()
            }
        }
    }
}
