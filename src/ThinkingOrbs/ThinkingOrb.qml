import QtQuick
import Velto.ThinkingOrbs

// The orb as the app places it: one accessible picture named after its state.
OrbCanvas {
    id: orb
    Accessible.role: Accessible.Graphic
    Accessible.name: orb.accessibleLabel
}
