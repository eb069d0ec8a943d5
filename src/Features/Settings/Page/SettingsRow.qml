import QtQuick
import Velto.Design

// A row of a group: the title and its optional note (wrapped, never cut)
// on the left, the control on the right.
Item {
    id: root
    property string title: ""
    property string note: ""
    default property alias control: holder.data

    width: parent ? parent.width : 0
    implicitHeight: Math.max(44, Math.max(texts.implicitHeight, holder.childrenRect.height) + 20)
    height: implicitHeight

    Column {
        id: texts
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: root.width - 28 - 12 - holder.width
        spacing: 2
        Text {
            width: parent.width
            textFormat: Text.PlainText
            text: root.title
            font: Theme.vtLabel
            color: Theme.text
            elide: Text.ElideRight
        }
        Text {
            objectName: "rowNote"
            visible: root.note !== ""
            width: parent.width
            textFormat: Text.PlainText
            text: root.note
            font: Theme.vtCaption
            color: Theme.tertiary
            wrapMode: Text.Wrap
        }
    }
    Item {
        id: holder
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        width: childrenRect.width
        height: childrenRect.height
    }
}
