import QtQuick
import Velto.Design

// The brand mark at any size and colour, still or turning with the clock.
Item {
    id: root
    property real size: 24
    property color color: Theme.text
    property bool spinning: false

    implicitWidth: size
    implicitHeight: size
    Accessible.name: "Velto"
    Accessible.role: Accessible.Graphic

    SphereShapeItem {
        id: shape
        anchors.centerIn: parent
        width: root.size
        height: root.size
        color: root.color
        rotation: 0
    }

    // A mark out of sight does not turn (a hidden or minimised window).
    FrameAnimation {
        running: root.spinning && root.visible && root.Window.visibility !== Window.Minimized
                 && root.Window.visibility !== Window.Hidden
        onTriggered: shape.rotation = Theme.markAngle(Theme.referenceSeconds())
    }

    // Stopping shows the mark upright at once, without easing back.
    onSpinningChanged: if (!spinning) shape.rotation = 0
}
