import QtQuick
import Velto.Design

// One catalogue entry that can still be connected: category, tile, name,
// value text, up to three points, and "Connect" (or "Coming soon") at the
// card's foot, however tall its grid row makes it.
IntegrationCard {
    id: root
    property string provider: ""
    property string name: ""
    /// What the integration gives.
    property string value: ""
    property string category: ""
    /// The category's symbol.
    property string symbol: ""
    /// At most three.
    property list<string> points
    /// "Coming soon" in place of "Connect".
    property bool comingSoon: false
    /// Its connect is under way.
    property bool pending: false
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
                    symbol: root.symbol
                    size: 10
                    color: Theme.tertiary
                }
                Text {
                    textFormat: Text.PlainText
                    text: root.category
                    font: Theme.vtCaption
                    color: Theme.tertiary
                }
            }
            Item {
                width: parent.width
                height: Math.max(42, names.height)
                BrandTile {
                    provider: root.provider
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
                        text: root.name
                        font: Theme.font(14, Font.DemiBold)
                        color: Theme.text
                        wrapMode: Text.Wrap
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        text: root.value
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
                visible: root.points.length > 0
                Repeater {
                    model: root.points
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
            text: root.comingSoon ? "Coming soon" : "Connect"
            symbol: root.comingSoon ? "" : "powerplug"
            variant: ButtonLook.Secondary
            size: ButtonLook.Small
            loading: root.pending
            enabled: !root.comingSoon && !root.pending
            onClicked: root.connect()
        }
    }
}
