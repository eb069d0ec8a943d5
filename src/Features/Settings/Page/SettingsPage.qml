import QtQuick
import Velto.Settings

// Its panes reach the page's ids from the layout's Loader; Qt 6.4 refuses to
// load bound components through a Loader, so they stay unbound and the
// linter is told their outer ids resolve.
// qmllint disable unqualified

// The settings page: the rail and the selected tab's pane. The page polls
// the permissions while it is shown and refreshes the dictation store each
// time it comes on screen; `model` decides the rest.
SettingsLayout {
    id: root
    /// What every settings page works with (the root object's).
    required property SettingsPageHost host
    readonly property SettingsPageModel model: SettingsPageModel {
        objectName: "settingsPageModel"
        host: root.host
    }
    objectName: "SettingsPage"

    sections: model.sections
    onPicked: (raw) => model.select(raw)
    Component.onCompleted: model.show()
    Component.onDestruction: if (model) model.leave()

    pane: ({
        general: generalPane,
        dictation: dictationPane,
        meetings: meetingsPane,
        spotter: spotterPane,
        account: accountPane
    })[model.pane]

    Component { id: generalPane; GeneralSettings { page: root.model } }
    Component { id: dictationPane; DictationSettings { host: root.model.host } }
    Component { id: meetingsPane; MeetingsSettings { host: root.model.host } }
    Component { id: spotterPane; SpotterSettings { host: root.model.host } }
    Component { id: accountPane; AccountSettings { host: root.model.host } }
}
