import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Velto.Design

// The one push-button look: a capsule in four variants and three sizes.
// The label is `text`, a `symbol`, or both in a row.
T.Button {
    id: root

    property int variant: ButtonLook.Primary
    property int size: ButtonLook.Medium
    /// The label is a single symbol: the button is a circle.
    property bool iconOnly: false
    /// Stretch to the width the layout offers.
    property bool wide: false
    /// Never narrower than this (negative: no minimum).
    property real minWidth: -1
    /// Hide the label and turn a spinner in its place (size kept).
    property bool loading: false
    property string symbol: ""
    /// The symbol after the text rather than before it.
    property bool symbolAfter: false
    property real symbolSize: look.fontPixelSize

    ButtonLook {
        id: look
        variant: root.variant
        size: root.size
        icon: root.iconOnly
        loading: root.loading
        enabled: root.enabled
        hovered: root.hovered
        pressed: root.pressed
    }

    hoverEnabled: true
    padding: 0
    // A screen reader names a symbol-only button by its tooltip.
    Accessible.name: root.text !== "" ? root.text : root.T.ToolTip.text
    // Space presses the button; Return and Enter do as well. Reached by the
    // keyboard, it takes those keys before a page's or dialog's shortcuts.
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    Keys.onShortcutOverride: (event) => {
        event.accepted = root.visualFocus
            && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space)
    }
    implicitHeight: look.height
    implicitWidth: iconOnly ? look.height
                            : Math.max(minWidth, label.implicitWidth + 2 * look.sidePadding)
    Layout.fillWidth: wide
    font: Theme.font(look.fontPixelSize, Font.DemiBold)

    scale: look.scale
    Behavior on scale {
        NumberAnimation { duration: Theme.pressSpringMs; easing: Theme.pressSpring }
    }

    property color ink: look.foreground
    Behavior on ink {
        ColorAnimation { duration: 150; easing: Theme.easeOut }
    }

    // The button always shows its content and background, so building them
    // at once (their ids make it so) costs nothing.
    contentItem: Item { // qmllint disable deferred-property-id
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight

        Row {
            id: label
            anchors.centerIn: parent
            spacing: 6
            opacity: root.loading ? 0 : 1
            layoutDirection: root.symbolAfter ? Qt.RightToLeft : Qt.LeftToRight

            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.symbol !== ""
                symbol: root.symbol
                size: root.symbolSize
                color: root.ink
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                visible: root.text !== ""
                text: root.text
                font.family: root.font.family
                font.pointSize: root.font.pointSize
                font.weight: root.font.weight
                font.letterSpacing: -0.1
                color: root.ink
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }

        Spinner {
            anchors.centerIn: parent
            visible: root.loading
            size: Math.round(root.implicitHeight / 2)
            color: look.spinnerColor
        }
    }

    background: Item { // qmllint disable deferred-property-id
        implicitWidth: root.implicitWidth
        implicitHeight: root.implicitHeight

        Shadow {
            caster: capsule
            color: look.shadowColor
            blur: look.shadowBlur
            offsetY: look.shadowOffsetY
            radius: capsule.radius
        }
        Rectangle {
            id: capsule
            anchors.fill: parent
            visible: look.hasBackground
            radius: Math.min(width, height) / 2
            color: look.fillColor
            border.color: look.borderColor
            border.width: look.borderWidth
            Behavior on color {
                ColorAnimation { duration: 150; easing: Theme.easeOut }
            }
        }
        FocusRing {
            shown: root.visualFocus
            cornerRadius: capsule.radius
        }
    }
}
