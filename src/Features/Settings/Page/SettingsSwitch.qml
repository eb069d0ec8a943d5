import QtQuick
import QtQuick.Templates as T
import Velto.Design

// The small accent switch of a settings row. It shows `on` as given; a
// click asks for the other position through `flip`.
T.AbstractButton {
    id: root
    property bool on: false
    signal flip(bool on)

    implicitWidth: 32
    implicitHeight: 18
    opacity: enabled ? 1 : 0.4
    Accessible.role: Accessible.CheckBox
    Accessible.checked: on
    onClicked: flip(!on)
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    background: Rectangle {
        radius: height / 2
        color: root.on ? Theme.primary : Theme.alpha(Theme.text, 0.16)
        FocusRing {
            shown: root.visualFocus
            cornerRadius: height / 2
        }
    }
    contentItem: Item {
        Rectangle {
            width: 14
            height: 14
            radius: 7
            y: 2
            x: root.on ? root.width - 16 : 2
            color: "white"
            Behavior on x { enabled: !Theme.reduceMotion; NumberAnimation { duration: 160; easing: Theme.easeOut } }
        }
    }
}
