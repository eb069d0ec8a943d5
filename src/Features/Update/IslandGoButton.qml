import QtQuick

// The island's one call to action: dark words on a white capsule.
MouseArea {
    id: root
    property string text: ""

    implicitWidth: label.implicitWidth + 24
    implicitHeight: 24
    cursorShape: Qt.PointingHandCursor
    Accessible.role: Accessible.Button
    Accessible.name: text

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: "white"
        opacity: root.pressed ? 0.8 : 1
    }
    Text {
        textFormat: Text.PlainText
        id: label
        anchors.centerIn: parent
        text: root.text
        color: Qt.rgba(0.07, 0.07, 0.08, 1)
        font.pointSize: 11.5 * 0.75 // points at 96 dpi
        font.weight: Font.DemiBold
    }
}
