import QtQuick
import QtQuick.Controls.Basic
import Velto.Design
import Velto.Tasks

// Its components reach the page's ids from a Loader; Qt 6.4 refuses to load
// bound components through a Loader, so they stay unbound and the linter
// is told their outer ids resolve.
// qmllint disable unqualified

// The calendar hanging below a due-date control, its arrow on the
// control's bottom edge. A fresh picker each opening starts from `initial`;
// a click outside or Escape closes it and changes nothing.
Popup {
    id: root
    /// The day the picker starts from ("yyyy-MM-dd"), or null.
    property var initial: null
    signal commit(var day)
    signal cancel()

    padding: 0
    modal: false
    focus: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    background: Item {
        Rectangle {
            width: 12; height: 12
            x: (parent.width - width) / 2
            y: -6
            rotation: 45
            color: Theme.dialogFill
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.12)
        }
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: Theme.dialogFill
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.12)
        }
        Rectangle {
            width: 10; height: 10
            x: (parent.width - width) / 2
            y: -4
            rotation: 45
            color: Theme.dialogFill
        }
    }
    contentItem: Loader {
        active: root.visible
        focus: true
        sourceComponent: DuePicker {
            focus: true
            initial: root.initial
            onCommit: day => root.commit(day)
            onCancel: root.cancel()
        }
    }
}
