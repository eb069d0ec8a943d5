import QtQuick
import Velto.Design

// Whose note this is and that it cannot be changed, in the header's title
// row in place of the toolbar.
Row {
    id: root
    property string label: ""
    spacing: 8

    Chip {
        objectName: "ownerChip"
        anchors.verticalCenter: parent.verticalCenter
        text: root.label
        lit: false
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        text: "Read-only"
        color: Theme.tertiary
        font: Theme.vtCaption
    }
}
