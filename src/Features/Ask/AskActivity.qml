import QtQuick
import Velto.Design
import Velto.ThinkingOrbs
import Velto.Ask

// The pill shown while the service looks things up: an orb and a label that
// rotates every 2.4 s (or the latest step's line when one is given).
Rectangle {
    id: root
    property var kit: null
    property string label: ""
    readonly property alias shown: ticker.shown

    implicitWidth: row.implicitWidth + 6 + 14
    implicitHeight: 32
    radius: 16
    color: Theme.fill
    border.color: Theme.hairline
    border.width: 1

    AskActivityTicker {
        id: ticker
        kit: root.kit
        label: root.label
    }

    Row {
        id: row
        x: 6
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        ThinkingOrb {
            width: 20
            height: 20
            anchors.verticalCenter: parent.verticalCenter
            orbState: OrbCanvas.Searching
            orbSize: OrbCanvas.Px20
            theme: OrbCanvas.Dark
            tint: Theme.primary
            speed: 1
        }
        Text {
            id: labelText
            objectName: "activityLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: ticker.shown
            textFormat: Text.PlainText
            font: Theme.font(13)
            color: Theme.secondary
            elide: Text.ElideRight
            Behavior on text {
                SequentialAnimation {
                    NumberAnimation { target: labelText; property: "opacity"; to: 0; duration: 125; easing: Theme.easeOut }
                    PropertyAction {}
                    NumberAnimation { target: labelText; property: "opacity"; to: 1; duration: 125; easing: Theme.easeOut }
                }
            }
        }
    }
}
