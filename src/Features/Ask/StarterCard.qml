import QtQuick
import Velto.Design

// A canned question: its symbol and label; a click asks its prompt.
Item {
    id: root
    property string symbol: ""
    property string label: ""
    signal picked()

    implicitHeight: 44
    readonly property bool hovering: hover.hovered
    Accessible.role: Accessible.Button
    Accessible.name: label

    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: root.picked() }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Qt.rgba(1, 1, 1, root.hovering ? 0.09 : 0.05)
        border.color: Theme.hairline
        border.width: 1
        Behavior on color { ColorAnimation { duration: 150; easing: Theme.easeOut } }
    }
    Item {
        id: iconBox
        x: 14
        width: 18
        height: parent.height
        SymbolImage {
            anchors.centerIn: parent
            symbol: root.symbol
            size: 12.5
            color: Theme.secondary
        }
    }
    Text {
        x: iconBox.x + iconBox.width + 10
        width: arrow.x - 4 - x
        anchors.verticalCenter: parent.verticalCenter
        text: root.label
        textFormat: Text.PlainText
        maximumLineCount: 1
        elide: Text.ElideRight
        font: Theme.vtLabel
        color: Theme.alpha(Theme.text, 0.9)
    }
    SymbolImage {
        id: arrow
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        symbol: "arrow.up.right"
        size: 10
        color: root.hovering ? Theme.text : Theme.tertiary
    }
}
