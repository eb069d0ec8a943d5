import QtQuick
import Velto.Design

// A titled block of the integrations list: the title, then what it holds,
// 12 px below.
Column {
    id: root
    property string title: ""
    default property alias content: holder.data
    spacing: 12

    Text {
        textFormat: Text.PlainText
        width: root.width
        visible: root.title !== ""
        text: root.title
        font: Theme.vtHeading
        color: Theme.text
    }
    Column {
        id: holder
        width: root.width
    }
}
