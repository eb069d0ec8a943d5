import QtQuick
import Velto.Design

// The translucent surface the sidebar and the page panel sit on: a rounded
// sheet of light over the window's backdrop, outlined by a hairline.
Rectangle {
    radius: 20
    color: Qt.rgba(1, 1, 1, 0.045)
    border.color: Theme.hairline
    border.width: 1
}
