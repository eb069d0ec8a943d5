import QtQuick
import Velto.Design

// A titled box of a connection's page: the caption, then its rows in a
// quiet rounded box, 16 px in from either side. The group stands 24 px
// below what comes before it.
Column {
    id: root
    property string title: ""
    default property alias content: box.data
    topPadding: 24
    spacing: 8

    DialogLabel { text: root.title }
    Rectangle {
        width: root.width
        height: box.implicitHeight
        radius: 14
        color: Theme.alpha(Theme.fill, 0.6)
        border.width: 1
        border.color: Theme.hairline
        Column {
            id: box
            x: 16
            width: parent.width - 32
        }
    }
}
