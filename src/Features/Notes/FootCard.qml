import QtQuick
import Velto.Design

// The rounded, tinted card at the foot of a note with a small title over
// what it holds (the participants, the tags).
Item {
    id: root
    property string title: ""
    /// Nothing to hold: the card is not drawn and takes no room.
    property bool empty: false
    default property alias content: holder.data

    visible: !empty
    implicitWidth: 320
    implicitHeight: empty ? 0 : stack.implicitHeight + 32

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.alpha(Theme.fill, 0.5)
        border.width: 1
        border.color: Theme.hairline
    }
    Column {
        id: stack
        x: 16
        y: 16
        width: Math.max(0, root.width - 32)
        spacing: 12
        Text {
            objectName: "cardTitle"
            textFormat: Text.PlainText
            text: root.title
            color: Theme.tertiary
            font: Theme.font(11, Font.DemiBold)
        }
        Item {
            id: holder
            width: parent.width
            implicitHeight: childrenRect.height
            height: implicitHeight
        }
    }
}
