import QtQuick
import Velto.Design
import Velto.Settings
import Velto.Update

// The Updates group: the release on offer with "Open", the switch for
// automatic checks, and the running version with a note on the last check
// and "Check". What each row says comes from the group's model.
SettingsGroup {
    id: root
    property SettingsPageHost host: null
    readonly property UpdatesGroupModel group: host ? host.updatesGroup as UpdatesGroupModel : null
    objectName: "updatesGroup"
    title: "Updates"

    SettingsRow {
        objectName: "updateOfferRow"
        visible: root.group !== null && root.group.offerTitle !== ""
        title: root.group ? root.group.offerTitle : ""
        VeltoButton {
            objectName: "openUpdateButton"
            text: "Open"
            variant: ButtonLook.Secondary
            size: ButtonLook.Small
            minWidth: 76
            onClicked: root.group.open()
        }
    }
    RowDivider { visible: root.group !== null && root.group.offerTitle !== "" }
    SettingsToggle {
        objectName: "autoUpdateToggle"
        title: "Check automatically"
        isOn: root.group ? root.group.autoUpdate : true
        onToggled: (on) => { if (root.group) root.group.autoUpdate = on; }
    }
    RowDivider {}
    SettingsRow {
        objectName: "versionRow"
        title: root.group ? root.group.versionTitle : "Velto " + (root.host ? root.host.versionLabel : "")
        note: root.group ? root.group.checkNote : ""
        VeltoButton {
            objectName: "checkUpdatesButton"
            text: "Check"
            variant: ButtonLook.Secondary
            size: ButtonLook.Small
            minWidth: 76
            loading: root.group !== null && root.group.checking
            enabled: root.group !== null
            onClicked: root.group.check()
        }
    }
}
