import QtQuick
import Velto.Design

// One catalogue entry that can still be connected: category, tile, name,
// value text, up to three points, and "Connect" (or "Coming soon") at the
// card's foot, however tall its grid row makes it.
IntegrationCard {
    id: root
    /// IntegrationRules::browseCard: {provider, name, value, category, symbol, points, comingSoon, pending}
    property var card: ({})
    signal connect()

    readonly property real naturalHeight: top.implicitHeight + 14 + button.height + 36
    implicitHeight: naturalHeight

    Item {
        width: parent.width
        height: root.height - 36

        Column {
            id: top
            width: parent.width
            spacing: 14

            Row {
                spacing: 5
                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: root.card.symbol || ""
                    size: 10
                    color: Theme.tertiary
                }
                Text {
                    textFormat: Text.PlainText
                    text: root.card.category || ""
                    font: Theme.vtCaption
                    color: Theme.tertiary
                }
            }
            Item {
                width: parent.width
                height: Math.max(42, names.height)
                BrandTile {
                    provider: root.card.provider || ""
                    size: 42
                }
                Column {
                    id: names
                    x: 54
                    width: parent.width - 54
                    spacing: 4
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        text: root.card.name || ""
                        font: Theme.font(14, Font.DemiBold)
                        color: Theme.text
                        wrapMode: Text.Wrap
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        text: root.card.value || ""
                        font: Theme.vtBody
                        color: Theme.secondary
                        lineHeightMode: Text.FixedHeight
                        lineHeight: font.pixelSize + 6
                        wrapMode: Text.Wrap
                    }
                }
            }
            Column {
                objectName: "browsePoints"
                width: parent.width
                spacing: 6
                visible: (root.card.points || []).length > 0
                Repeater {
                    model: root.card.points || []
                    TickLine {
                        required property string modelData
                        width: parent.width
                        text: modelData
                    }
                }
            }
        }
        VeltoButton {
            id: button
            objectName: "browseConnect"
            anchors.bottom: parent.bottom
            width: parent.width
            text: root.card.comingSoon === true ? "Coming soon" : "Connect"
            symbol: root.card.comingSoon === true ? "" : "powerplug"
            variant: ButtonLook.Secondary
            size: ButtonLook.Small
            loading: root.card.pending === true
            enabled: root.card.comingSoon !== true && root.card.pending !== true
            onClicked: root.connect()
        }
    }
}
