import QtQuick
import Velto.Design
import Velto.Spotter.SettingsPane

// One Spotter action's shortcut: its title (with how to press a new one
// while it records), the keycap, and "Change" or "Cancel".
SettingsRow {
    id: root
    property SpotterSettingsPane pane: null
    /// The pane's row: {action, title, note, label, button, recording}.
    property var row: ({})

    objectName: "shortcutRow_" + (row.action ?? "")
    title: row.title ?? ""
    note: row.note ?? ""

    Row {
        spacing: 8
        Keycap {
            objectName: "shortcutCap"
            anchors.verticalCenter: parent.verticalCenter
            text: root.row.label ?? ""
        }
        VeltoButton {
            objectName: "shortcutButton"
            anchors.verticalCenter: parent.verticalCenter
            text: root.row.button ?? ""
            variant: ButtonLook.Secondary
            size: ButtonLook.Small
            minWidth: 76
            onClicked: root.pane.shortcutButton(root.row.action ?? "")
        }
    }
}
