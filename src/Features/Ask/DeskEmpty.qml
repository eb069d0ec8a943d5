import QtQuick
import Velto.Design

// What a desk tab shows when it has nothing to list.
Item {
    id: root
    property string symbol: ""
    property string title: ""
    property string line: ""

    implicitWidth: 292
    implicitHeight: column.implicitHeight + 40

    Column {
        id: column
        x: 16
        y: 40
        width: root.width - 32
        spacing: 8
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 36
            height: 36
            radius: 18
            color: Theme.fill
            SymbolImage {
                anchors.centerIn: parent
                symbol: root.symbol
                size: 16
                color: Theme.tertiary
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: root.title
            font: Theme.vtLabel
            color: Theme.text
        }
        Text {
            width: parent.width
            textFormat: Text.PlainText
            text: root.line
            font: Theme.vtCaption
            color: Theme.tertiary
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
