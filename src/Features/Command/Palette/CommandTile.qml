import QtQuick
import Velto.Design

// The square tile of an action, setting or dictation; only a setting's is
// outlined and dimmed.
Rectangle {
    id: root
    property string symbol: ""
    /// "action", "setting", "dictation" or "live".
    property string tileStyle: "action"

    implicitWidth: 22
    implicitHeight: 22
    radius: 6
    color: root.tileStyle === "live" ? Theme.alpha(Theme.primary, 0.22)
         : Qt.rgba(1, 1, 1, root.tileStyle === "setting" ? 0.07 : root.tileStyle === "dictation" ? 0.14 : 0.1)
    border.color: root.tileStyle === "setting" ? Theme.hairline : "transparent"
    border.width: root.tileStyle === "setting" ? 1 : 0

    SymbolImage {
        anchors.centerIn: parent
        symbol: root.symbol
        size: 11
        color: root.tileStyle === "setting" ? Theme.secondary : Theme.text
    }
}
