import QtQuick
import Velto.Design

// One Google feature of the Google connection: whether Ask may use it,
// what it gives, and the button that switches it.
IntegrationCard {
    id: root
    /// {feature, label, hint, points, on, busy, button}
    property var card: ({})
    signal toggle()

    Column {
        width: parent.width
        spacing: 12

        Item {
            width: parent.width
            height: Math.max(40, heads.height)
            BrandTile {
                provider: root.card.feature || ""
                size: 40
            }
            Column {
                id: heads
                x: 52
                width: parent.width - 52
                spacing: 3
                Item {
                    width: parent.width
                    height: Math.max(label.height, onChip.visible ? onChip.height : 0)
                    Text {
                        id: label
                        textFormat: Text.PlainText
                        width: parent.width - (onChip.visible ? onChip.width + 8 : 0)
                        text: root.card.label || ""
                        font: Theme.font(14, Font.DemiBold)
                        color: Theme.text
                        wrapMode: Text.Wrap
                    }
                    Chip {
                        id: onChip
                        objectName: "featureOn"
                        anchors.right: parent.right
                        visible: root.card.on === true
                        text: "On"
                        lit: true
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: root.card.hint || ""
                    font: Theme.vtBody
                    color: Theme.secondary
                    wrapMode: Text.Wrap
                }
            }
        }
        Column {
            width: parent.width
            spacing: 6
            Repeater {
                model: root.card.points || []
                TickLine {
                    required property string modelData
                    width: parent.width
                    text: modelData
                }
            }
        }
        VeltoButton {
            objectName: "featureButton"
            width: parent.width
            text: root.card.button || ""
            symbol: root.card.on === true ? "" : "powerplug"
            variant: ButtonLook.Secondary
            size: ButtonLook.Small
            loading: root.card.busy === true
            enabled: root.card.busy !== true
            onClicked: root.toggle()
        }
    }
}
