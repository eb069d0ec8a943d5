import QtQuick
import Velto.Design

// A tick and a word that take a button's place once its work is done.
Item {
    id: root
    property string text: "Done"

    implicitWidth: Math.max(76, row.implicitWidth)
    implicitHeight: Math.max(28, row.implicitHeight)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            symbol: "checkmark"
            size: 11
            color: Theme.primary
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            visible: root.text !== ""
            text: root.text
            font: Theme.font(12, Font.DemiBold)
            color: Theme.primary
        }
    }
}
