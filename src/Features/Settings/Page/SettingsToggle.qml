import QtQuick

// A row whose control is a switch.
SettingsRow {
    id: root
    property bool isOn: false
    signal toggled(bool on)

    SettingsSwitch {
        objectName: "toggleSwitch"
        on: root.isOn
        Accessible.name: root.title
        onFlip: (on) => root.toggled(on)
    }
}
