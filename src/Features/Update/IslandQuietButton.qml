import QtQuick

// A quiet word on the island's black band; the whole padded label takes the click.
MouseArea {
    id: root
    property string text: ""

    implicitWidth: label.implicitWidth + 8
    implicitHeight: 24
    cursorShape: Qt.PointingHandCursor
    Accessible.role: Accessible.Button
    Accessible.name: text

    Text {
        textFormat: Text.PlainText
        id: label
        anchors.centerIn: parent
        text: root.text
        color: Qt.rgba(1, 1, 1, root.pressed ? 0.35 : 0.55)
        font.pointSize: 11.5 * 0.75 // points at 96 dpi
        font.weight: Font.Medium
    }
}
