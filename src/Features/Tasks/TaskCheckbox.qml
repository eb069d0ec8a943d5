import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Velto.Design
import Velto.Tasks

// The round done box. It shows the `checked` its owner passes: a click
// only asks, through toggle().
T.AbstractButton {
    id: root
    property bool disabled: false
    signal toggle()

    implicitWidth: 17
    implicitHeight: 17
    enabled: !root.disabled
    hoverEnabled: true
    opacity: root.disabled ? 0.5 : 1
    // The circle is the hit area.
    containmentMask: QtObject {
        function contains(p: point): bool {
            const r = root.width / 2
            return Math.pow(p.x - r, 2) + Math.pow(p.y - r, 2) <= r * r
        }
    }
    Accessible.name: TaskViews.checkboxTooltip(root.checked)
    ToolTip.text: TaskViews.checkboxTooltip(root.checked)
    ToolTip.visible: root.hovered
    ToolTip.delay: 500

    background: Rectangle {
        radius: width / 2
        color: root.checked ? Theme.primary : "transparent"
        border.width: 1.4
        border.color: root.checked ? Theme.primary : Qt.rgba(1, 1, 1, root.hovered ? 0.7 : 0.35)
    }
    contentItem: Item {
        SymbolImage {
            anchors.centerIn: parent
            visible: root.checked
            symbol: "checkmark"
            size: 9
            color: "white"
        }
    }
    onClicked: root.toggle()

    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    FocusRing {
        shown: root.visualFocus
        cornerRadius: width / 2
    }
}
