import QtQuick
import QtQuick.Templates as T
import Velto.Design

// An accent switch that shows `on` as the store holds it: a click asks
// for the other position through `flip` and the knob moves when the
// store's state does.
T.AbstractButton {
    id: root
    property bool on: false
    signal flip(bool on)

    implicitWidth: 38
    implicitHeight: 22
    opacity: enabled ? 1 : 0.45
    Accessible.role: Accessible.CheckBox
    Accessible.checked: on
    onClicked: flip(!on)

    background: Rectangle {
        radius: height / 2
        color: root.on ? Theme.primary : Theme.alpha(Theme.text, 0.16)
    }
    contentItem: Item {
        Rectangle {
            width: 18
            height: 18
            radius: 9
            y: 2
            x: root.on ? root.width - 20 : 2
            color: "white"
            Behavior on x { enabled: !Theme.reduceMotion; NumberAnimation { duration: 160; easing: Theme.easeOut } }
        }
    }

    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    FocusRing {
        shown: root.visualFocus
        cornerRadius: 9
    }
}
