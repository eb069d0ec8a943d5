pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Velto.Design

// One person the answer's sources name, with each source they turned up in.
Rectangle {
    id: root
    /// AskDesk::personLook.
    property var look: ({})
    signal open(string noteId, real moment)

    implicitWidth: 292
    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: Theme.fill
    border.width: 1
    border.color: Theme.hairline

    Column {
        id: column
        x: 12
        y: 12
        width: root.width - 24
        spacing: 8
        Row {
            spacing: 10
            Rectangle {
                width: 28
                height: 28
                radius: 14
                color: Qt.rgba(1, 1, 1, 0.1)
                Text {
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: root.look.initials ?? ""
                    font: Theme.font(10, Font.DemiBold)
                    color: Theme.text
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 1
                Text {
                    textFormat: Text.PlainText
                    text: root.look.name ?? ""
                    font: Theme.vtLabel
                    color: Theme.text
                }
                Text {
                    textFormat: Text.PlainText
                    text: root.look.line ?? ""
                    font: Theme.vtCaption
                    color: Theme.tertiary
                }
            }
        }
        Repeater {
            model: root.look.rows ?? []
            T.AbstractButton {
                id: sourceRow
                required property var modelData
                x: 38
                width: column.width - 38
                implicitHeight: rowContent.implicitHeight
                hoverEnabled: true
                Accessible.name: sourceRow.modelData.title
                onClicked: root.open(sourceRow.modelData.noteId, sourceRow.modelData.moment)
                contentItem: Item {}
                background: Item {}
                Row {
                    id: rowContent
                    width: parent.width
                    spacing: 6
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: sourceRow.modelData.index >= 0
                        textFormat: Text.PlainText
                        text: "[" + sourceRow.modelData.index + "]"
                        font: Theme.font(11, Font.Normal, true)
                        color: Theme.tertiary
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, rowContent.width - 30)
                        textFormat: Text.PlainText
                        text: sourceRow.modelData.title
                        font: Theme.font(12)
                        color: Theme.secondary
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
}
