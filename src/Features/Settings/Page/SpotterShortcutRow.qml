import QtQuick
import Velto.Design
import Velto.Spotter.SettingsPane

// One Spotter action's shortcut: its title (with how to press a new one
// while it records), the keycap, and "Change" or "Cancel" (none where no key
// picked here would act).
SettingsRow {
    id: root
    property SpotterSettingsPane pane: null
    /// The action's name, its keycap's label and the button's word, from
    /// the pane's row (title and note are the row's own).
    property string action
    property string label
    property string button

    objectName: "shortcutRow_" + action

    Row {
        spacing: 8
        Keycap {
            objectName: "shortcutCap"
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
        }
        VeltoButton {
            objectName: "shortcutButton"
            visible: text !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: root.button
            variant: ButtonLook.Secondary
            size: ButtonLook.Small
            minWidth: 76
            onClicked: root.pane.shortcutButton(root.action)
        }
    }
}
