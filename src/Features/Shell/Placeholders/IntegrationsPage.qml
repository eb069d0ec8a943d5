import QtQuick
import Velto.Design
import Velto.Shell

// The Integrations page, until its feature arrives: the connections the
// store holds, loaded each time the page is shown, and a look for
// connections finished in the browser each time the app comes forward.
PagePlaceholder {
    id: root
    /// The root object (AppModel).
    property var app: null
    readonly property var store: app ? app.integrations : null
    objectName: "IntegrationsPage"
    title: "Integrations"
    subtitle: "Connect Velto to the tools you use."
    emptyLine: !store ? "Nothing here yet."
             : store.error !== "" ? store.error
             : !store.loaded ? "Loading\u2026"
             : store.connectionRows.length === 0 ? "No integrations connected yet." : ""

    Component.onCompleted: if (store) store.startRefresh()

    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive && root.store)
                root.store.startCameForward()
        }
    }

    Column {
        x: 32
        y: 120
        width: root.width - 64
        spacing: 10
        Repeater {
            model: root.store ? root.store.connectionRows : []
            delegate: Text {
                required property var modelData
                width: parent.width
                textFormat: Text.PlainText
                elide: Text.ElideRight
                text: modelData.name + " \u2014 " + modelData.status
                      + (modelData.account !== "" ? " (" + modelData.account + ")" : "")
                font: Theme.vtBody
                color: Theme.primary
            }
        }
        Text {
            width: parent.width
            visible: text !== ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: root.store ? (root.store.lastError !== "" ? root.store.lastError : root.store.notice) : ""
            font: Theme.vtBody
            color: Theme.secondary
        }
    }
}
