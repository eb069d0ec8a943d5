import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Velto.Design

// One open task an answer pulled up: a box to tick it, its text, its
// badges and a link to its note.
Item {
    id: root
    /// AskDesk::taskLook.
    property var look: ({})
    signal toggle()
    signal open()

    readonly property bool done: look.done ?? false
    implicitWidth: 292
    implicitHeight: Math.max(check.height + 1, column.implicitHeight) + 24

    T.AbstractButton {
        id: check
        objectName: "taskCheck"
        x: 12
        y: 13
        width: 16
        height: 16
        hoverEnabled: true
        onClicked: root.toggle()
        // Named by its action on the task's words.
        Accessible.name: root.look.toggleName ?? ""
        ToolTip.text: root.look.toggleTip ?? ""
        ToolTip.visible: hovered
        ToolTip.delay: 500
        contentItem: Item {}
        background: Rectangle {
            radius: 8
            color: root.done ? Theme.primary : "transparent"
            Behavior on color { ColorAnimation { duration: Theme.pressSpringMs; easing: Theme.pressSpring } }
            Rectangle {
                anchors.fill: parent
                radius: 8
                color: "transparent"
                border.width: 1.5
                border.color: root.done ? Theme.primary : Qt.rgba(1, 1, 1, 0.3)
            }
            SymbolImage {
                anchors.centerIn: parent
                visible: root.done
                symbol: "checkmark"
                size: 8
                color: "white"
            }
        }
    }

    Column {
        id: column
        x: 38
        y: 12
        width: root.width - 50
        spacing: 5
        Text {
            width: parent.width
            textFormat: Text.PlainText
            text: root.look.text ?? ""
            font.family: Theme.vtBody.family
            font.pixelSize: 13
            font.strikeout: root.done
            color: Theme.alpha(Theme.text, root.done ? 0.42 : 0.92)
            wrapMode: Text.Wrap
        }
        FlowRow {
            objectName: "taskBadges"
            visible: (root.look.badges ?? []).length > 0
            width: parent.width
            spacing: 4
            Repeater {
                model: root.look.badges ?? []
                Rectangle {
                    required property string modelData
                    implicitWidth: badgeText.implicitWidth + 14
                    implicitHeight: 18
                    radius: 9
                    color: Qt.rgba(1, 1, 1, 0.07)
                    Text {
                        id: badgeText
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: parent.modelData
                        font: Theme.font(10.5, Font.Medium)
                        color: Theme.secondary
                    }
                }
            }
        }
        T.AbstractButton {
            objectName: "taskNote"
            visible: (root.look.noteTitle ?? "") !== ""
            hoverEnabled: true
            implicitWidth: Math.min(noteRow.implicitWidth, column.width)
            implicitHeight: noteRow.implicitHeight
            onClicked: root.open()
            Accessible.name: root.look.noteTitle ?? ""
            ToolTip.text: "Open the note"
            ToolTip.visible: hovered
            ToolTip.delay: 500
            contentItem: Item {}
            background: Item {}
            Row {
                id: noteRow
                spacing: 4
                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "doc.text"
                    size: 9.5
                    color: Theme.tertiary
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, column.width - 14)
                    textFormat: Text.PlainText
                    text: root.look.noteTitle ?? ""
                    font: Theme.vtCaption
                    color: Theme.tertiary
                    elide: Text.ElideRight
                }
            }
        }
    }
}
