import QtQuick
import Velto.Design
import Velto.Settings

// The updates group in its least form, filled by the self-updater's
// settings: the running version with a check by hand, and whether checks
// run by themselves.
SettingsGroup {
    id: root
    property SettingsPageHost host: null
    objectName: "updatesGroup"
    title: "Updates"

    SettingsRow {
        title: "Velto " + (root.host ? root.host.versionLabel : "")
        VeltoButton {
            objectName: "checkUpdatesButton"
            text: "Check"
            variant: ButtonLook.Secondary
            size: ButtonLook.Small
            enabled: root.host !== null && root.host.updates !== null
            onClicked: root.host.updates.checkNow()
        }
    }
    RowDivider {}
    SettingsToggle {
        title: "Check automatically"
        isOn: root.host && root.host.settings ? root.host.settings.autoUpdate : true
        onToggled: (on) => root.host.settings.autoUpdate = on
    }
}
