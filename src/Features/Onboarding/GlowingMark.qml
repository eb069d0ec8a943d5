import QtQuick
import Velto.Design

// The brand mark with a soft glow in the primary colour around it.
Item {
    id: root
    property real size: 52
    property bool spinning: false
    implicitWidth: size
    implicitHeight: size

    Shadow {
        caster: mark
        radius: root.size / 2
        blur: 0.35 * root.size
        color: Theme.alpha(Theme.primary, 0.55)
    }
    VeltoMark {
        id: mark
        size: root.size
        color: Theme.text
        spinning: root.spinning
    }
}
