pragma ComponentBehavior: Bound
import QtQuick
import Velto.Design
import Velto.ThinkingOrbs
import Velto.Dictation.HUD

// The open island's one row: where the words go, the mark, the words, the
// wave or the orb, the clock, the chip and the buttons. The cancel button
// takes the chip's place while the pointer is on the island.
Item {
    id: band
    objectName: "islandBand"

    property IslandModel model: null
    readonly property bool ready: model !== null
    readonly property bool cancellable: ready && model.cancellable
    readonly property bool hovered: ready && model.pointerInside

    Row {
        id: row
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 9

        IslandDestinationView {
            anchors.verticalCenter: parent.verticalCenter
            model: band.model
            visible: band.ready && band.model.hasApp
        }
        IslandMarkView {
            anchors.verticalCenter: parent.verticalCenter
            mark: band.ready ? band.model.mark : ""
            visible: mark !== ""
        }
        IslandWords {
            anchors.verticalCenter: parent.verticalCenter
            model: band.model
            visible: band.ready && band.model.text !== ""
        }
        IslandWave {
            objectName: "islandWave"
            anchors.verticalCenter: parent.verticalCenter
            width: 56
            height: 26
            model: band.model
            visible: band.ready && band.model.trailing === "wave"
        }
        ThinkingOrb {
            objectName: "islandOrb"
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            visible: band.ready && band.model.trailing === "orb"
            orbState: OrbCanvas.Working
            orbSize: OrbCanvas.Px20
            theme: OrbCanvas.Dark
            tint: Theme.primary
            speed: 1
            paused: !visible
        }
        Text {
            textFormat: Text.PlainText
            objectName: "islandClock"
            anchors.verticalCenter: parent.verticalCenter
            visible: text !== ""
            text: band.ready ? band.model.clock : ""
            font: Theme.font(11.5, Font.Medium, true)
            color: Qt.rgba(1, 1, 1, 0.6)
        }
        IslandChip {
            anchors.verticalCenter: parent.verticalCenter
            visible: label !== ""
            label: band.ready ? band.model.chip : ""
            active: band.ready && band.model.chipActive
            tracking: band.ready ? band.model.chipTracking : 0.1
            opacity: band.hovered && band.cancellable ? 0 : 1
            Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
        }
        Repeater {
            model: band.ready ? band.model.actions : null
            delegate: IslandActionButton {
                // A delegate on its way out has no parent for a moment.
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                model: band.model
            }
        }
        // Keeps room for the cancel button when no chip gives it.
        Item {
            width: 18
            height: 18
            visible: band.cancellable && band.ready && band.model.chip === ""
        }
    }

    IslandCancel {
        objectName: "islandCancel"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        visible: band.cancellable
        opacity: band.hovered ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
        onActivated: if (band.model) band.model.cancel()
    }
}
