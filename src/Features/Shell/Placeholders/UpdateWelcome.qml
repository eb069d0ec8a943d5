import QtQuick
import Velto.Shell

// The update welcome, until the updater's own view arrives.
PagePlaceholder {
    property var app: null
    property string release: ""
    objectName: "UpdateWelcome"
    title: "A new Velto is ready"
    subtitle: release
    emptyLine: ""
}
