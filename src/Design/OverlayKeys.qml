pragma ComponentBehavior: Bound
import QtQuick
import Velto.Design

// Escape (and optionally Return) for one dialog or panel, answered only
// while it is the top overlay showing.
Item {
    id: root
    /// Whether the overlay is showing.
    property bool showing: false
    property bool escapes: true
    property bool returns: false
    signal escapePressed()
    signal returnPressed()

    property int token: -1
    readonly property bool onTop: token !== -1 && Overlays.top === token

    function sync() {
        if (showing && token === -1)
            token = Overlays.open(root)
        else if (!showing && token !== -1) {
            Overlays.close(token)
            token = -1
        }
    }
    onShowingChanged: sync()
    Component.onCompleted: sync()
    Component.onDestruction: if (token !== -1) Overlays.close(token)

    Shortcut {
        // StandardKey is unknown to the linter of this Qt.
        sequences: [StandardKey.Cancel] // qmllint disable unqualified
        enabled: root.escapes && root.onTop
        onActivated: root.escapePressed()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: root.returns && root.onTop
        onActivated: root.returnPressed()
    }
}
