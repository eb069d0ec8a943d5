import QtQuick
import Velto.Design

// A small turning arc that stands in for a label while something loads.
Item {
    id: root
    property color color: Theme.text
    property real size: 14

    implicitWidth: size
    implicitHeight: size

    Canvas {
        id: arc
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.strokeStyle = root.color
            ctx.lineWidth = Math.max(1.5, root.size / 8)
            ctx.lineCap = "round"
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, (Math.min(width, height) - ctx.lineWidth) / 2, 0, Math.PI * 1.5)
            ctx.stroke()
        }
        Connections {
            target: root
            function onColorChanged() { arc.requestPaint() }
        }
    }

    // Turns only while it can be seen, so a hidden or minimised window
    // draws nothing.
    RotationAnimator on rotation {
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
        running: root.visible && root.Window.visibility !== Window.Minimized
                 && root.Window.visibility !== Window.Hidden
    }
}
