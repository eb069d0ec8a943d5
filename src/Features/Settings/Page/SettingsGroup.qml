import QtQuick
import Velto.Design

// A group of rows: an optional upper-case caption over a rounded box.
Column {
    id: root
    property string title: ""
    default property alias content: box.data

    width: parent ? parent.width : 0
    spacing: 8

    Text {
        visible: root.title !== ""
        x: 14
        textFormat: Text.PlainText
        text: root.title.toUpperCase()
        font.family: Theme.vtCaption.family
        font.pointSize: Theme.font(10.5).pointSize
        font.weight: Font.DemiBold
        font.letterSpacing: 0.6
        color: Theme.tertiary
    }
    Rectangle {
        width: root.width
        height: box.height
        radius: 12
        color: Theme.fill
        border.width: 1
        border.color: Theme.hairline
        Column {
            id: box
            width: parent.width
        }
    }
}
