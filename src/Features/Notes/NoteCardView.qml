import QtQuick
import Velto.Design

// One note in the grid. Everything it shows was decided in C++ (the `card`
// map); note words are shown as plain text.
Item {
    id: root
    /// The card's map from the grid model.
    property var card: ({})
    property bool hovering: hover.hovered
    signal opened()
    signal menuAsked(real x, real y)

    objectName: "noteCard"
    height: 220
    y: hovering ? -1 : 0
    // Tab reaches every card; Return or Space opens it, the menu key (or
    // Shift+F10) shows its menu.
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: root.card.title || ""
    Accessible.onPressAction: root.opened()
    Keys.onReturnPressed: root.opened()
    Keys.onEnterPressed: root.opened()
    Keys.onSpacePressed: root.opened()
    // The page's own Space and Return shortcuts wait while a card has the focus.
    Keys.onShortcutOverride: (event) => {
        event.accepted = event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space
    }
    Keys.onMenuPressed: root.menuAsked(16, 16)
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)) {
            root.menuAsked(16, 16)
            event.accepted = true
        }
    }

    Rectangle {
        id: face
        anchors.fill: parent
        radius: 14
        color: Qt.rgba(1, 1, 1, root.hovering ? 0.06 : 0.035)
        border.width: 1
        border.color: root.hovering || root.card.bright ? Qt.rgba(1, 1, 1, 0.16) : Theme.hairline
        clip: true

        Row {
            id: header
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 10
            PlatformTile {
                anchors.verticalCenter: parent.verticalCenter
                size: 20
                kind: root.card.tileKind || "platform"
                platform: root.card.tilePlatform || "mic"
                appId: root.card.tileApp || ""
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: header.width - 20 - 20 - dateText.implicitWidth - 6
                text: root.card.title || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 14
                font.weight: Font.Medium
                color: root.card.titleDim ? Theme.secondary : Theme.text
            }
            Text {
                id: dateText
                anchors.verticalCenter: parent.verticalCenter
                text: root.card.date || ""
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: Theme.tertiary
            }
        }
        Column {
            x: 16
            y: header.y + header.height + 12
            width: parent.width - 32
            spacing: 6
            Text {
                visible: (root.card.previewLabel || "") !== ""
                text: root.card.previewLabel || ""
                textFormat: Text.PlainText
                font: Theme.vtCaption
                color: Theme.secondary
            }
            Text {
                width: parent.width
                text: root.card.previewText || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 5
                elide: Text.ElideRight
                lineHeight: 1.2
                font: Theme.vtBody
                color: root.card.isSummary ? Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.9) : Theme.secondary
            }
        }
        Item {
            x: 16
            width: parent.width - 32
            height: 20
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 14
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - footerEnd.width - 6
                text: root.card.meta || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 11
                color: Theme.tertiary
            }
            Item {
                id: footerEnd
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: root.card.ready ? countRow.implicitWidth : chip.implicitWidth
                height: 20
                Row {
                    id: countRow
                    visible: root.card.ready === true && (root.card.countText || "") !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 6
                        height: 6
                        radius: 3
                        color: root.card.count > 0 ? Theme.text
                                                   : Qt.rgba(Theme.tertiary.r, Theme.tertiary.g, Theme.tertiary.b, 0.5)
                    }
                    Text {
                        text: root.card.countText || ""
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: Theme.tertiary
                    }
                }
                StatusChip {
                    id: chip
                    visible: root.card.ready !== true
                    anchors.verticalCenter: parent.verticalCenter
                    status: root.card.status || "unknown"
                }
            }
        }
    }

    FocusRing {
        shown: root.activeFocus
        cornerRadius: 14
    }

    HoverHandler { id: hover }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: root.opened()
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (point) => root.menuAsked(point.position.x, point.position.y)
    }
}
