import QtQuick
import Velto.Shell

// The settings page, until its panes arrive; it names the signed-in user.
PagePlaceholder {
    property var app: null
    property string userName: ""
    property string userEmail: ""
    objectName: "SettingsPage"
    title: "Settings"
    subtitle: userEmail !== "" ? "Signed in as " + userEmail : ""
}
