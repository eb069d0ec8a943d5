pragma ComponentBehavior: Bound
import QtQuick
import Velto.Design

// What the service did for an answer: a header that opens the list of steps.
Column {
    id: root
    property string header: ""
    property var steps: []
    property bool open: false
    spacing: 6

    Item {
        width: headRow.implicitWidth
        height: headRow.implicitHeight
        Row {
            id: headRow
            spacing: 6
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                symbol: root.open ? "chevron.down" : "chevron.right"
                size: 9
                color: Theme.tertiary
            }
            Text {
                objectName: "receiptHeader"
                text: root.header
                textFormat: Text.PlainText
                font: Theme.vtCaption
                color: Theme.tertiary
            }
        }
        MouseArea {
            objectName: "receiptToggle"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.open = !root.open
        }
    }
    Column {
        visible: root.open
        width: parent.width
        spacing: 4
        leftPadding: 14
        Repeater {
            model: root.open ? root.steps : []
            Row {
                id: step
                required property var modelData
                spacing: 6
                width: parent.width - 14
                Item {
                    width: 12
                    height: 16
                    SymbolImage {
                        anchors.centerIn: parent
                        symbol: step.modelData.done ? "checkmark" : "circle.dotted"
                        size: 9
                        color: step.modelData.done ? Theme.secondary : Theme.tertiary
                    }
                }
                Item {
                    width: 14
                    height: 16
                    SymbolImage {
                        anchors.centerIn: parent
                        symbol: step.modelData.symbol
                        size: 11
                        color: Theme.tertiary
                    }
                }
                Text {
                    id: stepLine
                    width: Math.min(implicitWidth, parent.width - 32 - summary.width - 8)
                    text: step.modelData.line
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Theme.vtCaption
                    color: Theme.secondary
                }
                Text {
                    id: summary
                    leftPadding: 8
                    text: step.modelData.summary
                    textFormat: Text.PlainText
                    font: Theme.vtCaption
                    color: Theme.tertiary
                }
            }
        }
    }
}
