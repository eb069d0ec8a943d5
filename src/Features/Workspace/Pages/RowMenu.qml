import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Velto.Design

// The round "…" button at the end of a roster row; a click opens its items
// as a pop-up menu at the button.
T.AbstractButton {
    id: root
    /// The tooltip.
    property string help: ""
    /// [{title, action}]: action items, no symbol, not ticked.
    property var items: []

    implicitWidth: 26
    implicitHeight: 26
    hoverEnabled: true

    background: Rectangle {
        radius: width / 2
        color: root.hovered && root.enabled ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
    }
    contentItem: Item {
        SymbolImage {
            anchors.centerIn: parent
            symbol: "ellipsis"
            size: 12
            color: root.hovered && root.enabled ? Theme.text : Theme.tertiary
        }
    }

    ToolTip.text: root.help
    ToolTip.visible: root.hovered && root.help !== ""
    ToolTip.delay: 500

    onClicked: PopUp.show(root.items.map(i => PopUp.item(i.title, "", false, i.action)), root)

    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    FocusRing {
        shown: root.visualFocus
        cornerRadius: width / 2
    }
}
