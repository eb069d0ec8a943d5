import QtQuick
import Velto.Design

// An opened note, until the full note view arrives: its back control and
// its title. The inputs are the ones the full view takes.
Item {
    id: root
    property var summary: ({})
    property var store: null
    property string tab: "Notes"
    property real viewWidth: width
    property bool renaming: false
    property bool findOpen: false
    property string find: ""
    property bool dialogOpen: false
    property string backLabel: "All notes"
    signal back()
    signal deleteAsked()
    signal copyAsked()

    VeltoButton {
        id: backButton
        objectName: "noteBack"
        x: 40
        y: 32
        text: "\u2039 " + root.backLabel
        variant: ButtonLook.Ghost
        size: ButtonLook.Small
        onClicked: root.back()
    }
    Text {
        x: 40
        y: backButton.y + backButton.height + 20
        width: root.width - 80
        text: root.summary && root.summary.title ? root.summary.title : ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Theme.vtTitle
        color: root.summary && root.summary.titleDim ? Theme.secondary : Theme.text
    }
}
