import QtQuick
import QtQuick.Templates as T
import Velto.Design

// One mode in the Modes group: its name on a capsule, lit while selected.
// A plain button: no chrome beyond the capsule.
T.AbstractButton {
    id: root
    property bool selected: false

    leftPadding: 10
    rightPadding: 10
    topPadding: 5
    bottomPadding: 5
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    Accessible.role: Accessible.RadioButton
    Accessible.checked: selected
    Accessible.name: text

    background: Rectangle {
        radius: height / 2
        color: root.selected ? Theme.alpha(Theme.primary, 0.35) : Theme.fill
        border.width: 1
        border.color: Theme.hairline
    }
    contentItem: Text {
        textFormat: Text.PlainText
        text: root.text
        font: Theme.vtCaption
        color: root.selected ? Theme.text : Theme.secondary
    }

    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    FocusRing {
        shown: root.visualFocus
        cornerRadius: height / 2
    }
}
