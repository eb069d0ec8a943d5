import QtQuick
import Velto.Design

// The sparkle of Spotter speaking up: the accent colour while the mode is
// on, faint while it is off.
SymbolImage {
    property bool on: false
    symbol: "sparkle"
    size: 10
    implicitWidth: size
    implicitHeight: size
    color: on ? Theme.primary : Theme.tertiary
}
