import QtQuick
import QtQuick.Controls.Basic
import Velto.Design

// One shape in the switcher's grid: its mark, name and outline, with a
// check mark when shown, a dot when a saved version exists, the orb while
// it is written (then it takes no click).
Item {
    id: root
    /// {ref, name, symbol, outline, active, saved, generating} (ShapeDialogs::Card)
    property var card: ({})
    signal pick()

    readonly property bool active: !!card.active
    readonly property bool generating: !!card.generating
    readonly property bool hovering: hover.hovered

    implicitWidth: 280
    implicitHeight: Math.max(66, content.implicitHeight + 24)
    // Tab reaches it in the switcher; Space or Return picks it.
    activeFocusOnTab: !generating
    Keys.onSpacePressed: root.pick()
    Keys.onReturnPressed: root.pick()
    Keys.onEnterPressed: root.pick()
    Accessible.role: Accessible.Button
    Accessible.name: root.card.name || ""
    Accessible.checkable: true
    Accessible.checked: root.active
    Accessible.onPressAction: if (!root.generating) root.pick()
    opacity: generating ? 0.75 : (tap.pressed ? 0.85 : 1)

    FocusRing {
        shown: root.activeFocus
        cornerRadius: 12
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: root.active ? Theme.alpha(Theme.primary, 0.1)
             : root.hovering && !root.generating ? Qt.rgba(1, 1, 1, 0.05) : Qt.rgba(0, 0, 0, 0.12)
        border.width: 1
        border.color: root.active ? Theme.alpha(Theme.primary, 0.6) : Theme.hairline
    }
    Row {
        id: content
        x: 12
        y: 12
        width: root.width - 24
        spacing: 12
        ShapeMark {
            symbol: root.card.symbol || "doc.text"
            lit: root.active
            working: root.generating
            size: 32
        }
        Column {
            width: content.width - 44
            spacing: 3
            Row {
                spacing: 6
                Text {
                    objectName: "cardName"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.card.name || ""
                    textFormat: Text.PlainText
                    font: Theme.font(13, Font.DemiBold)
                    color: Theme.text
                    elide: Text.ElideRight
                    width: Math.min(implicitWidth, content.width - 70)
                }
                SymbolImage {
                    objectName: "cardCheck"
                    visible: root.active
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "checkmark"
                    size: 9
                    color: Theme.primary
                }
                Rectangle {
                    objectName: "cardSaved"
                    visible: !root.active && !!root.card.saved
                    anchors.verticalCenter: parent.verticalCenter
                    width: 5
                    height: 5
                    radius: 2.5
                    color: Theme.alpha(Theme.primary, 0.7)
                    HoverHandler { id: dotHover }
                    ToolTip.text: "Saved version, switches instantly"
                    ToolTip.visible: dotHover.hovered
                    ToolTip.delay: 500
                }
            }
            Text {
                objectName: "cardOutline"
                width: parent.width
                text: root.card.outline || ""
                textFormat: Text.PlainText
                font: Theme.font(11.5)
                color: Theme.tertiary
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                lineHeightMode: Text.FixedHeight
                lineHeight: Math.ceil(metrics.lineSpacing + 2)
                FontMetrics { id: metrics; font: Theme.font(11.5) }
            }
        }
    }
    HoverHandler {
        id: hover
        cursorShape: root.generating ? Qt.ArrowCursor : Qt.PointingHandCursor
    }
    TapHandler {
        id: tap
        enabled: !root.generating
        onTapped: root.pick()
    }
}
