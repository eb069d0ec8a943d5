import QtQuick
import Velto.Design
import Velto.ThinkingOrbs

// A shape's square icon tile; the working orb in its place while the
// shape is being written.
Rectangle {
    id: root
    property string symbol: "doc.text"
    property bool lit: false
    property bool working: false
    property real size: 32

    width: size
    height: size
    radius: size * 0.28
    color: lit ? Theme.alpha(Theme.primary, 0.3) : Qt.rgba(1, 1, 1, 0.08)

    SymbolImage {
        objectName: "markSymbol"
        visible: !root.working
        anchors.centerIn: parent
        symbol: root.symbol
        size: root.size * 0.42
        color: root.lit ? Theme.text : Theme.secondary
    }
    ThinkingOrb {
        objectName: "markOrb"
        visible: root.working
        anchors.centerIn: parent
        width: 20
        height: 20
        orbState: OrbCanvas.Composing
        orbSize: OrbCanvas.Px20
        theme: OrbCanvas.Dark
        tint: Theme.primary
        speed: 1
        paused: !root.working
        reduceMotion: Theme.reduceMotion
    }
}
