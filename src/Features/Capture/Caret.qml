import QtQuick
import Velto.Design

// The block after the words still being spoken: fades out and in once a
// second for as long as it is on screen. The fade is the model's, stepped on
// the recording's own tick rather than every frame; without motion it stays.
Rectangle {
    id: root
    property bool on: true
    /// The fade's opacity now (the column model's `caretOpacity`).
    property real fade: 1
    implicitWidth: 6
    implicitHeight: 12
    color: Theme.primary
    opacity: on ? (Theme.reduceMotion ? 1 : fade) : 0
}
