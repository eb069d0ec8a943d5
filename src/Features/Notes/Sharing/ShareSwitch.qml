import QtQuick
import Velto.Design

// A switch that shows `checked` as given and only asks for the other
// position: a click emits `flipped` and leaves the knob where it is until
// the owner's state moves it.
Item {
    id: root
    property bool checked: false
    /// The smaller form, for secondary rows.
    property bool small: false
    signal flipped(bool on)

    implicitWidth: small ? 30 : 38
    implicitHeight: small ? 18 : 22
    opacity: enabled ? 1 : 0.45
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: root.checked

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.checked ? Theme.primary : Theme.alpha(Theme.text, 0.16)
        Behavior on color { enabled: !Theme.reduceMotion; ColorAnimation { duration: 150 } }
    }
    Rectangle {
        width: root.height - 4
        height: width
        radius: width / 2
        y: 2
        x: root.checked ? root.width - width - 2 : 2
        color: "white"
        Behavior on x { enabled: !Theme.reduceMotion; NumberAnimation { duration: 180; easing: Theme.easeOut } }
    }
    MouseArea {
        objectName: "switchArea"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.flipped(!root.checked)
    }
}
