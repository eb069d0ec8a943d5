import QtQuick
import Velto.Design

// One Google feature of the Google connection: whether Ask may use it,
// what it gives, and the button that switches it.
IntegrationCard {
    id: root
    property string feature: ""
    property string label: ""
    property string hint: ""
    property list<string> points
    property bool switchedOn: false
    /// The switch is under way.
    property bool busy: false
    /// "Turn off" or "Connect".
    property string button: ""
    signal toggle()

    Column {
        width: parent.width
        spacing: 12

        Item {
            width: parent.width
            height: Math.max(40, heads.height)
            BrandTile {
                provider: root.feature
                size: 40
            }
            Column {
                id: heads
                x: 52
                width: parent.width - 52
                spacing: 3
                Item {
                    width: parent.width
                    height: Math.max(labelText.height, onChip.visible ? onChip.height : 0)
                    Text {
                        id: labelText
                        textFormat: Text.PlainText
                        width: parent.width - (onChip.visible ? onChip.width + 8 : 0)
                        text: root.label
                        font: Theme.font(14, Font.DemiBold)
                        color: Theme.text
                        wrapMode: Text.Wrap
                    }
                    Chip {
                        id: onChip
                        objectName: "featureOn"
                        anchors.right: parent.right
                        visible: root.switchedOn
                        text: "On"
                        lit: true
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: root.hint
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
                model: root.points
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
            text: root.button
            symbol: root.switchedOn ? "" : "powerplug"
            variant: ButtonLook.Secondary
            size: ButtonLook.Small
            loading: root.busy
            enabled: !root.busy
            onClicked: root.toggle()
        }
    }
}
