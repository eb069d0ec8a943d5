pragma ComponentBehavior: Bound

import QtQuick
import Velto.Design
import Velto.Integrations

// The connection's tools (those that write marked) and granted scopes,
// behind a "Technical details" header that opens and closes them.
Column {
    id: root
    property IntegrationDetailView detail: null
    readonly property bool open: detail !== null && detail.technicalOpen
    spacing: 0

    MouseArea {
        objectName: "technicalHeader"
        width: header.implicitWidth
        height: header.implicitHeight + 22 + 12
        cursorShape: Qt.PointingHandCursor
        onClicked: root.detail.toggleTechnical()
        Row {
            id: header
            y: 22 + 12
            spacing: 5
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: "Technical details"
                font: Theme.font(11, Font.DemiBold)
                color: Theme.tertiary
            }
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                symbol: "chevron.down"
                size: 8
                color: Theme.tertiary
                rotation: root.open ? 180 : 0
                Behavior on rotation { enabled: !Theme.reduceMotion; NumberAnimation { duration: 200; easing: Theme.easeOut } }
            }
        }
    }
    Column {
        objectName: "technicalContent"
        width: root.width
        topPadding: 22 + 12
        spacing: 14
        visible: opacity > 0
        opacity: root.open ? 1 : 0
        Behavior on opacity { enabled: !Theme.reduceMotion; NumberAnimation { duration: 200 } }

        Column {
            width: parent.width
            spacing: 6
            visible: toolRepeater.count > 0
            Text {
                textFormat: Text.PlainText
                text: "Tools"
                font: Theme.vtCaption
                color: Theme.tertiary
            }
            Repeater {
                id: toolRepeater
                model: root.detail ? root.detail.tools : null
                Rectangle {
                    id: toolRow
                    required property string name
                    required property bool write
                    width: root.width
                    height: 34
                    radius: 9
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.hairline
                    Text {
                        textFormat: Text.PlainText
                        x: 12
                        width: parent.width - 24 - (writeChip.visible ? writeChip.width + 8 : 0)
                        anchors.verticalCenter: parent.verticalCenter
                        text: toolRow.name
                        font: Theme.vtMono
                        color: Theme.secondary
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                    Chip {
                        id: writeChip
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        visible: toolRow.write
                        text: "write"
                    }
                }
            }
        }
        Column {
            width: parent.width
            spacing: 6
            visible: root.detail !== null && root.detail.scopes.length > 0
            Text {
                textFormat: Text.PlainText
                text: "OAuth scopes"
                font: Theme.vtCaption
                color: Theme.tertiary
            }
            FlowRow {
                width: parent.width
                spacing: 6
                Repeater {
                    model: root.detail ? root.detail.scopes : []
                    Chip {
                        id: scopeChip
                        required property string modelData
                        text: scopeChip.modelData
                    }
                }
            }
        }
    }
}
