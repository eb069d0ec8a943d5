import QtQuick
import QtQuick.Controls.Basic
import Velto.Design

// Close, minimise and zoom for a window without a title bar, in the corner
// above the sidebar's brand.
Row {
    id: root
    signal closeRequested()
    signal minimizeRequested()
    signal zoomRequested()
    /// Over the collapsed sidebar: the dots sit closer.
    property bool compact: false

    spacing: compact ? 6 : 8

    Repeater {
        model: [
            { name: "Close", tint: "#ff5f57" },
            { name: "Minimize", tint: "#febc2e" },
            { name: "Zoom", tint: "#28c840" }
        ]
        AbstractButton {
            id: control
            required property var modelData
            required property int index
            implicitWidth: 12
            implicitHeight: 12
            hoverEnabled: true
            Accessible.name: modelData.name
            onClicked: index === 0 ? root.closeRequested() : index === 1 ? root.minimizeRequested() : root.zoomRequested()
            background: Rectangle {
                radius: 6
                color: control.hovered || root.hoveredAny ? control.modelData.tint : Qt.rgba(1, 1, 1, 0.18)
            }
        }
    }
    readonly property bool hoveredAny: hover.hovered
    HoverHandler { id: hover }
}
