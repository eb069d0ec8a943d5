import QtQuick
import Velto.Design
import Velto.Tasks

// A capsule badge in one of five tones; clicking it does nothing.
Item {
    id: root
    property string text: ""
    property string symbol: ""
    property string tone: "quiet"
    readonly property var look: TaskViews.toneLook(root.tone)

    implicitWidth: row.implicitWidth + 16
    implicitHeight: 20

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.look.fill
        border.width: 1
        border.color: root.look.border
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.symbol !== ""
            symbol: root.symbol
            size: 10
            color: root.look.text
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: root.text
            maximumLineCount: 1
            font: Theme.font(11, Font.Medium)
            color: root.look.text
        }
    }
}
