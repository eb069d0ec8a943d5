import QtQuick
import Velto.Design

// A drop shadow behind a sibling item: colour, blur radius and offset as the
// design gives them. Place it before the caster so it draws underneath.
SoftShadow {
    id: root
    property Item caster: null
    readonly property real margin: Math.ceil(blur)

    x: caster ? caster.x - margin + offsetX : 0
    y: caster ? caster.y - margin + offsetY : 0
    width: caster ? caster.width + 2 * margin : 0
    height: caster ? caster.height + 2 * margin : 0
    scale: caster ? caster.scale : 1
    visible: caster !== null && color.a > 0
}
