import QtQuick
import Velto.Design
import Velto.Notes

// A round badge with a person's initials, tinted when the person is you.
Item {
    id: root
    property string name: ""
    property bool isYou: false
    property real size: 24

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: root.isYou ? Theme.alpha(Theme.primary, 0.35) : Qt.rgba(1, 1, 1, 0.10)
    }
    Text {
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: NoteTexts.initials(root.name)
        color: Theme.text
        font: Theme.font(Math.max(1, root.size * 0.42), Font.DemiBold)
    }
}
