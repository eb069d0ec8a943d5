import QtQuick
import Velto.Design
import Velto.NotesPage

// The confirmation before a note is deleted, over the whole page.
Item {
    id: root
    property NotesPageModel page: null
    readonly property bool open: page ? page.deletePending : false

    visible: opacity > 0
    opacity: open ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 150 } }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.35)
        TapHandler { onTapped: root.page.cancelDelete() }
    }
    Rectangle {
        id: card
        objectName: "deleteCard"
        anchors.centerIn: parent
        width: 380
        height: column.implicitHeight + 44
        radius: 16
        color: Qt.rgba(28 / 255, 28 / 255, 32 / 255, 0.96)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.12)
        // Clicks inside the card never reach the backdrop.
        TapHandler {}
        Column {
            id: column
            x: 22
            y: 22
            width: parent.width - 44
            spacing: 8
            Text {
                width: parent.width
                text: root.page ? root.page.deleteTitle : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.vtHeading
                color: Theme.text
            }
            Text {
                width: parent.width
                text: root.page ? root.page.deleteText : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.vtBody
                color: Theme.secondary
            }
            Item { width: 1; height: 12 }
            Row {
                anchors.right: parent.right
                spacing: 8
                VeltoButton {
                    text: "Cancel"
                    variant: ButtonLook.Ghost
                    size: ButtonLook.Small
                    onClicked: root.page.cancelDelete()
                }
                VeltoButton {
                    text: "Delete"
                    variant: ButtonLook.Primary
                    size: ButtonLook.Small
                    onClicked: root.page.confirmDelete()
                }
            }
        }
    }
    Shortcut { sequence: "Escape"; enabled: root.open; onActivated: root.page.cancelDelete() }
    Shortcut { sequences: ["Return", "Enter"]; enabled: root.open; onActivated: root.page.confirmDelete() }
}
