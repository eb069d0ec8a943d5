import QtQuick
import Velto.Design

// A card with one figure under a small labelled icon, an optional hint
// line and an optional progress bar.
Item {
    id: root
    property string symbol: "clock"
    property string label: ""
    property string value: ""
    property var hint: null
    property var progress: null

    readonly property bool hasHint: hint !== null && hint !== undefined
    readonly property bool hasProgress: progress !== null && progress !== undefined

    implicitWidth: column.implicitWidth + 32
    implicitHeight: column.implicitHeight + 32

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: Theme.alpha(Theme.fill, 0.6)
        border.width: 1
        border.color: Theme.hairline
    }

    Column {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 8

        Row {
            spacing: 6
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                symbol: root.symbol
                size: 11
                color: Theme.tertiary
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: root.label
                font: Theme.vtCaption
                color: Theme.tertiary
            }
        }
        RollingNumber {
            text: root.value
            font: Theme.font(24, Font.Bold)
            color: Theme.text
        }
        Text {
            textFormat: Text.PlainText
            visible: root.hasHint
            width: parent.width
            text: root.hasHint ? String(root.hint) : ""
            font: Theme.vtCaption
            color: Theme.secondary
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        Item {
            visible: root.hasProgress
            width: parent.width
            height: 6
            Rectangle {
                y: 2
                width: parent.width
                height: 4
                radius: 2
                color: Qt.rgba(1, 1, 1, 0.1)
            }
            Rectangle {
                y: 2
                width: parent.width * Looks.clampProgress(root.hasProgress ? Number(root.progress) : 0)
                height: 4
                radius: 2
                color: Theme.primary
                visible: width > 0
            }
        }
    }
}
