import QtQuick
import Velto.Design

// One setting line: title over a wrapping subtitle, and the control the
// page supplies at the trailing edge.
Item {
    id: root
    property string title: ""
    property string subtitle: ""
    default property alias control: slot.data
    implicitHeight: Math.max(texts.implicitHeight, slot.childrenRect.height) + 26

    Column {
        id: texts
        width: root.width - 12 - slot.childrenRect.width
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: root.title
            font: Theme.vtLabel
            color: Theme.text
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: root.subtitle
            font: Theme.vtCaption
            color: Theme.tertiary
            wrapMode: Text.Wrap
        }
    }
    Item {
        id: slot
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: childrenRect.width
        height: childrenRect.height
    }
}
