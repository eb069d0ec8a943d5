pragma ComponentBehavior: Bound
import QtQuick
import Velto.Design
import Velto.Settings
import Velto.Spotter.SettingsPane

// The Spotter pane: the main switch with the panel's Show/Hide and the
// guide, and while Spotter is on, what it may do, its modes with the
// selected one's editor, and its shortcuts. `pane` decides every text and
// carries every action; a recording left running ends when the pane goes
// or its window closes.
Column {
    id: root
    property SettingsPageHost host: null
    // Spotter's view model, which the app makes and the host hands on.
    readonly property SpotterSettingsPane pane: host ? host.spotterPane as SpotterSettingsPane : null
    readonly property bool on: pane ? pane.on : false
    objectName: "spotterSettings"
    width: parent ? parent.width : 0
    spacing: 22
    Component.onDestruction: if (pane) pane.leave()
    // Closing the window takes the pane off screen as well.
    readonly property bool windowShown: Window.window ? Window.window.visible : false
    onWindowShownChanged: if (!windowShown && pane) pane.leave()

    SettingsHeading { text: "Spotter" }

    SettingsGroup {
        objectName: "spotterGroup"
        title: "Spotter"
        SettingsRow {
            title: "Velto Spotter"
            note: "Always shows in screen shares"
            Row {
                spacing: 10
                VeltoButton {
                    objectName: "panelButton"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.on
                    text: root.pane ? root.pane.panelButton : ""
                    variant: ButtonLook.Secondary
                    size: ButtonLook.Small
                    minWidth: 64
                    onClicked: root.pane.togglePanel()
                }
                SettingsSwitch {
                    objectName: "spotterSwitch"
                    anchors.verticalCenter: parent.verticalCenter
                    on: root.on
                    Accessible.name: "Velto Spotter"
                    onFlip: (on) => root.pane.setOn(on)
                }
            }
        }
        RowDivider { visible: root.on }
        SettingsRow {
            objectName: "guideRow"
            visible: root.on
            title: "Guide"
            VeltoButton {
                objectName: "guideButton"
                text: root.pane ? root.pane.guideButton : ""
                variant: ButtonLook.Secondary
                size: ButtonLook.Small
                minWidth: 64
                onClicked: root.pane.startGuide()
            }
        }
    }

    SettingsGroup {
        objectName: "helpsGroup"
        visible: root.on
        title: "While it helps"
        SettingsToggle {
            objectName: "screenRow"
            title: "Read screen text when asking"
            note: "Only the text leaves this computer"
            isOn: root.pane ? root.pane.readScreen : false
            onToggled: (on) => root.pane.readScreen = on
        }
        RowDivider {}
        SettingsToggle {
            objectName: "autoAnswerRow"
            title: "Answer questions on its own"
            note: "Replaced by Speak up on its own, a switch in the Spotter panel you turn on per meeting. "
                  + "Besides questions, it catches objections and wrong claims. While that switch is on, "
                  + "this one does nothing."
            isOn: root.pane ? root.pane.autoAnswer : false
            onToggled: (on) => root.pane.autoAnswer = on
        }
        RowDivider {}
        SettingsToggle {
            objectName: "keepNoteRow"
            title: "Keep the session as a note"
            isOn: root.pane ? root.pane.keepNote : false
            onToggled: (on) => root.pane.keepNote = on
        }
    }

    SettingsGroup {
        objectName: "modesGroup"
        visible: root.on
        title: "Modes"
        Item {
            width: parent.width
            height: modes.height + 28
            Column {
                id: modes
                x: 14
                y: 14
                width: parent.width - 28
                spacing: 12
                Item {
                    width: modes.width
                    height: Math.max(chips.height, addButton.implicitHeight)
                    FlowRow {
                        id: chips
                        objectName: "modeChips"
                        width: modes.width - addButton.width - 12
                        spacing: 6
                        Repeater {
                            model: root.pane ? root.pane.chips : null
                            SpotterModeChip {
                                id: chip
                                required property string modeId
                                required property string name
                                required selected
                                objectName: "modeChip_" + chip.name
                                text: chip.name
                                onClicked: root.pane.pick(chip.modeId)
                            }
                        }
                    }
                    VeltoButton {
                        id: addButton
                        objectName: "addMode"
                        anchors.right: parent.right
                        text: "Add"
                        variant: ButtonLook.Secondary
                        size: ButtonLook.Small
                        minWidth: 64
                        onClicked: root.pane.addMode()
                    }
                }
                SpotterModeEditor {
                    objectName: "modeEditor"
                    width: modes.width
                    pane: root.pane
                }
                Item {
                    width: modes.width
                    height: resetTemplates.implicitHeight
                    VeltoButton {
                        id: resetTemplates
                        objectName: "resetTemplates"
                        anchors.right: parent.right
                        text: "Reset templates"
                        variant: ButtonLook.Ghost
                        size: ButtonLook.Small
                        onClicked: root.pane.resetTemplates()
                    }
                }
            }
        }
    }

    SettingsGroup {
        objectName: "shortcutsGroup"
        visible: root.on
        title: "Shortcuts"
        Repeater {
            model: root.pane ? root.pane.shortcuts : null
            Column {
                id: shortcut
                required property string action
                required property string title
                required property string note
                required property string label
                required property string button
                width: parent ? parent.width : 0
                SpotterShortcutRow {
                    pane: root.pane
                    action: shortcut.action
                    title: shortcut.title
                    note: shortcut.note
                    label: shortcut.label
                    button: shortcut.button
                }
                RowDivider {}
            }
        }
        SettingsRow {
            objectName: "moveRow"
            title: "Move and scroll"
            note: "Super+arrows move it, Super+Shift up and down scroll"
            VeltoButton {
                objectName: "resetKeys"
                text: "Reset"
                variant: ButtonLook.Ghost
                size: ButtonLook.Small
                onClicked: root.pane.resetKeys()
            }
        }
    }
}
