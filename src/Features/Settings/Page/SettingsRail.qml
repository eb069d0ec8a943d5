pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Velto.Design

// The settings tabs: one row per listed tab, the selected one lit, a dot on
// the tabs that need attention. A click selects at once.
Column {
    id: root
    /// The tabs, as the page decides (SettingsPageModel.sections).
    property QtObject sections: null
    signal picked(string raw)

    spacing: 2

    Repeater {
        model: root.sections
        delegate: T.AbstractButton {
            id: row
            required property string raw
            required property string symbol
            required property bool selected
            required property bool badge
            objectName: "railRow_" + row.raw
            width: root.width
            height: 30
            Accessible.name: row.raw
            onClicked: root.picked(row.raw)
            Keys.onReturnPressed: row.clicked()
            Keys.onEnterPressed: row.clicked()

            background: Rectangle {
                radius: 8
                color: row.selected ? Qt.rgba(1, 1, 1, 0.09) : "transparent"
                FocusRing {
                    shown: row.visualFocus
                    cornerRadius: 8
                    outset: 0
                }
            }
            readonly property color ink: row.selected ? Theme.text : Theme.secondary
            contentItem: Item {
                Row {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    Item {
                        width: 16
                        height: 16
                        SymbolImage {
                            anchors.centerIn: parent
                            symbol: row.symbol
                            size: 12
                            color: row.ink
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: row.raw
                        font: Theme.vtLabel
                        color: row.ink
                    }
                }
                Rectangle {
                    objectName: "railBadge"
                    visible: row.badge
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 6
                    height: 6
                    radius: 3
                    color: Theme.primary
                }
            }
        }
    }
}
