import QtQuick
import Velto.Design

// The title block at the top of a page: a bold title over a secondary line.
Column {
    id: root
    property string title: ""
    property string subtitle: ""
    spacing: 4

    Text {
        textFormat: Text.PlainText
        width: root.width > 0 ? root.width : implicitWidth
        text: root.title
        font: Theme.font(24, Font.Bold)
        color: Theme.text
        wrapMode: Text.WordWrap
    }
    Text {
        textFormat: Text.PlainText
        width: root.width > 0 ? root.width : implicitWidth
        text: root.subtitle
        font: Theme.vtBody
        color: Theme.secondary
        wrapMode: Text.WordWrap
    }
}
