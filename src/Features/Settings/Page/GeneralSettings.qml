pragma ComponentBehavior: Bound

import QtQuick
import Velto.Design
import Velto.Settings

// The General pane: the permissions with "On" or "Allow", the app's two
// switches and the updates group. `general` decides what the rows show.
Column {
    id: root
    property SettingsPageModel page: null
    readonly property SettingsPageHost host: page ? page.host : null
    readonly property GeneralPane general: GeneralPane {
        objectName: "generalPane"
        page: root.page
    }
    objectName: "generalSettings"
    width: parent ? parent.width : 0
    spacing: 22
    // The autostart entry is no observable value: it is read when the pane shows.
    Component.onCompleted: general.reread()

    SettingsHeading { text: "General" }

    SettingsGroup {
        title: "Permissions"
        Repeater {
            model: root.general.rows
            delegate: Column {
                id: permissionRow
                required property string title
                required property string note
                required property bool on
                required property int index
                width: parent ? parent.width : 0
                RowDivider { visible: permissionRow.index > 0 }
                SettingsRow {
                    objectName: "permission_" + permissionRow.title
                    title: permissionRow.title
                    note: permissionRow.note
                    Row {
                        visible: permissionRow.on
                        spacing: 4
                        SymbolImage {
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: "checkmark"
                            size: 11
                            color: Theme.secondary
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: "On"
                            font: Theme.vtCaption
                            color: Theme.secondary
                        }
                    }
                    VeltoButton {
                        objectName: "allowButton"
                        visible: !permissionRow.on
                        text: "Allow"
                        variant: ButtonLook.Secondary
                        size: ButtonLook.Small
                        minWidth: 64
                        onClicked: root.general.allow(permissionRow.index)
                    }
                }
            }
        }
    }

    SettingsGroup {
        title: "App"
        SettingsRow {
            objectName: "openAtLoginRow"
            title: "Open at login"
            note: root.host && root.host.settings ? root.host.settings.launchAtLoginError : ""
            SettingsSwitch {
                objectName: "openAtLoginSwitch"
                on: root.general.launchAtLogin
                Accessible.name: "Open at login"
                onFlip: (on) => root.general.setLaunchAtLogin(on)
            }
        }
        RowDivider {}
        SettingsToggle {
            objectName: "keepRunningRow"
            title: "Keep running when closed"
            // Without a tray there is nowhere to keep running: the switch
            // shows off and says why.
            readonly property bool trayShown: root.host && root.host.settings ? root.host.settings.trayShown : true
            note: root.host && root.host.settings ? root.host.settings.keepRunningNote : ""
            enabled: trayShown
            isOn: trayShown && (root.host && root.host.settings ? root.host.settings.keepRunning : true)
            onToggled: (on) => root.host.settings.keepRunning = on
        }
    }

    UpdatesGroup { host: root.host }
}
