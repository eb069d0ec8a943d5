import QtQuick
import Velto.Design
import Velto.Settings

// The Meetings pane: what happens when a call starts, when a recording
// stops by itself, hiding the panels from screen shares, how long audio
// stays, and the services watched (dimmed while calls are off).
Column {
    id: root
    property SettingsPageHost host: null
    readonly property var settings: host ? host.settings : null
    readonly property MeetingsPane meetings: MeetingsPane {
        objectName: "meetingsPane"
        settings: root.settings
    }
    objectName: "meetingsSettings"
    width: parent ? parent.width : 0
    spacing: 22

    SettingsHeading { text: "Meetings" }

    SettingsGroup {
        SettingsRow {
            title: "When a call starts"
            Tabs {
                objectName: "callModeTabs"
                options: root.meetings.callModeOptions
                selection: root.meetings.callModeText
                onPicked: (option) => root.meetings.pickCallMode(option)
            }
        }
        RowDivider {}
        SettingsToggle {
            title: "Stop when the call ends"
            isOn: root.settings ? root.settings.stopWhenCallEnds : true
            onToggled: (on) => root.settings.stopWhenCallEnds = on
        }
        RowDivider {}
        SettingsRow {
            title: "Stop after silence"
            Tabs {
                objectName: "silenceTabs"
                options: root.meetings.silenceOptions
                selection: root.meetings.silenceText
                onPicked: (option) => root.meetings.pickSilence(option)
            }
        }
    }

    SettingsGroup {
        title: "Screen sharing"
        SettingsToggle {
            objectName: "hideMeetingPanelsRow"
            title: "Hide from screen shares"
            note: "Recording column and call card"
                  + (root.host && root.host.shareHidingNote !== "" ? ". " + root.host.shareHidingNote : "")
            isOn: root.settings ? root.settings.hideMeetingPanels : true
            onToggled: (on) => root.settings.hideMeetingPanels = on
        }
    }

    SettingsGroup {
        title: "Recordings"
        SettingsRow {
            title: "Keep audio on this computer"
            Tabs {
                objectName: "keepTabs"
                options: root.meetings.keepOptions
                selection: root.meetings.keepText
                onPicked: (option) => root.meetings.pickKeep(option)
            }
        }
    }

    SettingsGroup {
        title: "Apps it watches"
        Item {
            objectName: "watchedApps"
            width: parent ? parent.width : 0
            height: flow.height + 28
            opacity: root.meetings.watchedOpacity
            Behavior on opacity {
                enabled: !Theme.reduceMotion
                NumberAnimation { duration: Theme.tabsSpringMs; easing: Theme.tabsSpring }
            }
            FlowRow {
                id: flow
                x: 14
                y: 14
                width: parent.width - 28
                spacing: 6
                Repeater {
                    model: root.meetings.watched
                    delegate: WatchedApp {
                        required name
                        required tile
                    }
                }
            }
        }
    }
}
