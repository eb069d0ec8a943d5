import QtQuick
import Velto.Design

// A switch that shows `checked` as given and only asks for the other
// position: a click (or Space or Return once Tab reached it) emits
// `flipped` and leaves the knob where it is until the owner's state moves it.
Item {
    id: root
    property bool checked: false
    /// The smaller form, for secondary rows.
    property bool small: false
    /// What a screen reader calls it (the row's label).
    property string label: ""
    signal flipped(bool on)

    activeFocusOnTab: true
    Keys.onSpacePressed: root.flipped(!root.checked)
    Keys.onReturnPressed: root.flipped(!root.checked)
    Keys.onEnterPressed: root.flipped(!root.checked)
    Accessible.name: root.label
    Accessible.onToggleAction: root.flipped(!root.checked)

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
    // Only the keyboard gives it the focus (a click doesn't).
    FocusRing {
        shown: root.activeFocus
        cornerRadius: root.height / 2
    }
    MouseArea {
        objectName: "switchArea"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.flipped(!root.checked)
    }
}
