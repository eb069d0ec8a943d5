import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Velto.Design

// One note an answer read: its citation number, kind, title, the line it
// was quoted from, its day and head count, and the moment it points at.
T.AbstractButton {
    id: root
    /// AskDesk::sourceLook.
    property var look: ({})
    property bool lit: false

    hoverEnabled: true
    implicitWidth: 292
    implicitHeight: column.implicitHeight + 24
    padding: 0
    // Read by the note it cites; its other lines are its own labels.
    Accessible.name: look.title ?? ""
    ToolTip.text: look.tooltip ?? ""
    ToolTip.visible: hovered
    ToolTip.delay: 500

    background: Rectangle {
        radius: 12
        color: Qt.rgba(1, 1, 1, root.lit || root.hovered ? 0.08 : 0.05)
        border.width: 1
        border.color: root.lit ? Theme.alpha(Theme.primary, 0.55) : Theme.hairline
        Behavior on border.color { ColorAnimation { duration: 150; easing: Theme.easeOut } }
    }

    contentItem: Item {}

    Column {
        id: column
        x: 12
        y: 12
        width: root.width - 24
        spacing: 8

        Item {
            width: parent.width
            height: Math.max(badge.height, kind.implicitHeight)
            Rectangle {
                id: badge
                objectName: "citationBadge"
                visible: (root.look.badge ?? "") !== ""
                width: visible ? 18 : 0
                height: 18
                radius: 9
                anchors.verticalCenter: parent.verticalCenter
                color: root.lit ? Theme.alpha(Theme.primary, 0.6) : Qt.rgba(1, 1, 1, 0.1)
                Behavior on color { ColorAnimation { duration: 150; easing: Theme.easeOut } }
                Text {
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: root.look.badge ?? ""
                    font: Theme.font(10, Font.DemiBold, true)
                    color: root.lit ? Theme.text : Theme.secondary
                }
            }
            Text {
                id: kind
                x: badge.visible ? badge.width + 8 : 0
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: root.look.kind ?? ""
                font.pixelSize: 10
                font.weight: Font.DemiBold
                font.letterSpacing: 0.5
                color: Theme.tertiary
            }
            SymbolImage {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                symbol: "arrow.up.right"
                size: 9.5
                color: Theme.tertiary
                opacity: root.hovered ? 1 : 0
            }
        }

        Text {
            width: parent.width
            textFormat: Text.PlainText
            text: root.look.title ?? ""
            font: Theme.font(13, Font.DemiBold)
            color: Theme.text
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }

        Row {
            visible: (root.look.snippet ?? "") !== ""
            width: parent.width
            spacing: 8
            Rectangle {
                width: 2
                height: quote.height
                radius: 1
                color: Qt.rgba(1, 1, 1, 0.18)
            }
            Text {
                id: quote
                width: parent.width - 10
                textFormat: Text.PlainText
                text: root.look.snippet ?? ""
                font: Theme.font(12)
                color: Theme.secondary
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                lineHeightMode: Text.FixedHeight
                lineHeight: Math.ceil(font.pixelSize * 1.25) + 2
            }
        }

        Item {
            width: parent.width
            height: Math.max(meta.implicitHeight, chip.visible ? chip.height : 0)
            Text {
                id: meta
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - (chip.visible ? chip.width + 6 : 0)
                textFormat: Text.PlainText
                text: root.look.meta ?? ""
                font: Theme.vtCaption
                color: Theme.tertiary
                elide: Text.ElideRight
            }
            Rectangle {
                id: chip
                objectName: "timeChip"
                visible: (root.look.chip ?? "") !== ""
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: chipRow.implicitWidth + 16
                height: 20
                radius: 10
                color: Qt.rgba(1, 1, 1, 0.08)
                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 4
                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "play.fill"
                        size: 7.5
                        color: root.hovered ? Theme.text : Theme.secondary
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: root.look.chip ?? ""
                        font: Theme.font(10.5, Font.Medium, true)
                        color: root.hovered ? Theme.text : Theme.secondary
                    }
                }
            }
        }
    }

    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    FocusRing {
        shown: root.visualFocus
        cornerRadius: 12
    }
}
