import QtQuick
import Velto.Design

// A small outlined tag: the language, the spoken command (in the accent
// colour) or a count.
Rectangle {
    id: root

    property string label: ""
    property bool active: false
    property real tracking: 0.1

    implicitWidth: text.implicitWidth + 8
    implicitHeight: text.implicitHeight + 4
    radius: 5
    color: "transparent"
    border.width: 1
    border.color: active ? Theme.alpha(Theme.primary, 0.6) : Qt.rgba(1, 1, 1, 0.16)

    Text {
        id: text
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: root.label
        font.family: Theme.font(9, Font.DemiBold).family
        font.pixelSize: 9
        font.weight: Font.DemiBold
        font.letterSpacing: root.tracking
        color: root.active ? Theme.primary : Qt.rgba(1, 1, 1, 0.45)
    }
}
