import QtQuick
import QtQuick.Shapes
import Velto.Design

// The list's whole-view states (error, no tasks, no match): a symbol, a
// title, a line and one button, on a dashed card.
Item {
    id: root
    property string symbol: "checklist"
    property string title: ""
    property string line: ""
    property string action: ""
    signal run()

    implicitHeight: column.implicitHeight + 96

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: Theme.alpha(Theme.fill, 0.5)
    }
    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: Theme.hairline
            strokeWidth: 1
            strokeStyle: ShapePath.DashLine
            dashPattern: [4, 4]
            fillColor: "transparent"
            startX: 14.5; startY: 0.5
            PathLine { x: root.width - 14.5; y: 0.5 }
            PathArc { x: root.width - 0.5; y: 14.5; radiusX: 14; radiusY: 14 }
            PathLine { x: root.width - 0.5; y: root.height - 14.5 }
            PathArc { x: root.width - 14.5; y: root.height - 0.5; radiusX: 14; radiusY: 14 }
            PathLine { x: 14.5; y: root.height - 0.5 }
            PathArc { x: 0.5; y: root.height - 14.5; radiusX: 14; radiusY: 14 }
            PathLine { x: 0.5; y: 14.5 }
            PathArc { x: 14.5; y: 0.5; radiusX: 14; radiusY: 14 }
        }
    }

    Column {
        id: column
        y: 48
        width: root.width
        spacing: 10
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 44
            height: 44
            radius: 22
            color: Theme.fill
            SymbolImage {
                anchors.centerIn: parent
                symbol: root.symbol
                size: 20
                color: Theme.tertiary
            }
        }
        Text {
            objectName: "stateTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: root.title
            font: Theme.vtHeading
            color: Theme.text
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, 380)
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.line
            font: Theme.vtBody
            color: Theme.secondary
        }
        Item { width: 1; height: 4 }
        VeltoButton {
            objectName: "stateAction"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.action
            variant: ButtonLook.Secondary
            size: ButtonLook.Small
            onClicked: root.run()
        }
    }
}
