import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Velto.Design

// One connection: tile, name and second line (the whole area opens the
// connection), the status chip, and the chevron or "Reconnect".
Rectangle {
    id: root
    property string provider: ""
    property string name: ""
    property string line: ""
    /// The status chip; empty for none.
    property string chip: ""
    property bool lit: false
    /// "Reconnect" in place of the chevron.
    property bool needsReconnect: false
    property bool reconnecting: false
    property string tooltip: ""
    signal open()
    signal reconnect()

    readonly property bool hovering: hover.hovered
    implicitHeight: 36 + 24
    radius: 14
    color: Theme.alpha(Theme.fill, hovering ? 0.9 : 0.6)
    border.width: 1
    border.color: Theme.hairline

    HoverHandler { id: hover }

    MouseArea {
        objectName: "rowOpen"
        x: 14
        width: trailing.x - 12 - x
        height: parent.height
        cursorShape: Qt.PointingHandCursor
        onClicked: root.open()
    }
    BrandTile {
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        provider: root.provider
        size: 36
    }
    Column {
        x: 14 + 36 + 12
        width: trailing.x - 8 - x
        anchors.verticalCenter: parent.verticalCenter
        spacing: 1
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: root.name
            font: Theme.font(13.5, Font.DemiBold)
            color: Theme.text
            elide: Text.ElideRight
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: root.line
            font: Theme.font(11.5)
            color: Theme.tertiary
            elide: Text.ElideMiddle
        }
    }
    Row {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        Chip {
            objectName: "statusChip"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.chip !== ""
            text: root.chip
            lit: root.lit
        }
        T.AbstractButton {
            objectName: "chevron"
            implicitWidth: 26
            implicitHeight: 26
            anchors.verticalCenter: parent.verticalCenter
            visible: !root.needsReconnect
            hoverEnabled: true
            contentItem: Item {
                SymbolImage {
                    anchors.centerIn: parent
                    symbol: "chevron.right"
                    size: 11
                    color: root.hovering ? Theme.text : Theme.tertiary
                }
            }
            ToolTip.text: root.tooltip
            ToolTip.visible: hovered
            ToolTip.delay: 500
            onClicked: root.open()
        }
        VeltoButton {
            objectName: "reconnectButton"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.needsReconnect
            text: "Reconnect"
            variant: ButtonLook.Secondary
            size: ButtonLook.Small
            loading: root.reconnecting
            onClicked: root.reconnect()
        }
    }
}
