import QtQuick
import Velto.Design

// What sits behind the main window's content. Desktops here offer no
// general behind-window blur, so this is the dark tint alone.
Rectangle {
    color: Qt.rgba(14 / 255, 14 / 255, 18 / 255, 0.96)
}
