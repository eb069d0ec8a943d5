import QtQuick
import Velto.Settings

// The Dictation pane in its least form, filled by the dictation settings:
// the two switches that need no picker.
Column {
    id: root
    property SettingsPageHost host: null
    readonly property var settings: host ? host.settings : null
    objectName: "dictationSettings"
    width: parent ? parent.width : 0
    spacing: 22

    SettingsHeading { text: "Dictation" }

    SettingsGroup {
        SettingsToggle {
            title: "Hands-free"
            note: "Press the dictation key twice to keep dictating without holding it"
            isOn: root.settings ? root.settings.handsFree : false
            onToggled: (on) => root.settings.handsFree = on
        }
        RowDivider {}
        SettingsToggle {
            title: "Sounds"
            isOn: root.settings ? root.settings.sounds : true
            onToggled: (on) => root.settings.sounds = on
        }
    }
}
