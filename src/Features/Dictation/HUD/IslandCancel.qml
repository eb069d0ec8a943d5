import QtQuick
import Velto.Design

// The small round cross that dismisses the dictation.
Rectangle {
    id: root

    signal activated()
    readonly property bool hovered: area.containsMouse

    width: 18
    height: 18
    radius: 9
    color: Qt.rgba(1, 1, 1, hovered ? 0.24 : 0.14)
    Accessible.role: Accessible.Button
    Accessible.name: "Cancel dictation"
    Accessible.onPressAction: root.activated()

    SymbolImage {
        anchors.centerIn: parent
        symbol: "xmark"
        size: 8
        color: Qt.rgba(1, 1, 1, root.hovered ? 1 : 0.75)
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        enabled: root.visible && root.opacity > 0
        onClicked: root.activated()
    }
}
