import QtQuick
import Velto.Design

// The theme's focus ring: a 2-point outline around its parent, shown
// while the parent has the keyboard focus from the keyboard (`shown`).
Rectangle {
    id: root
    /// Bind to the control's visualFocus (controls) or activeFocus.
    property bool shown: false
    /// The parent's own corner radius; the ring follows it 3 points out.
    property real cornerRadius: 8
    /// How far outside the parent it runs; 0 inside a clipping container.
    property real outset: 3

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -outset
    radius: cornerRadius + outset
    color: "transparent"
    border.width: 2
    border.color: Theme.focusRing
    visible: shown
    z: 1000
}
