import QtQuick
import Velto.Design
import Velto.Shell

// A page whose feature is still to come: its header and a quiet empty state.
Item {
    id: root
    property string title: ""
    property string subtitle: ""
    property string emptyLine: "Nothing here yet."

    PageHeader {
        id: header
        x: 32
        y: 32
        width: root.width - 64
        title: root.title
        subtitle: root.subtitle
    }
    Text {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: root.emptyLine
        font: Theme.vtBody
        color: Theme.tertiary
    }
}
