import QtQuick
import Velto.Design
import Velto.Update

// The update island's panel: a black band that slides down from the top
// edge with the mark, "Velto <version> is ready", "Later" and "Update".
// The panel around the band is clear and lets clicks through.
Item {
    id: root
    objectName: "updateIsland"

    property UpdateIslandModel model: null
    readonly property bool shown: model !== null && model.shown
    readonly property real band: model !== null ? model.bandHeight : 54
    readonly property real topGap: model !== null ? model.topGap : 10
    readonly property real corner: model !== null ? model.cornerRadius : 18

    Shadow {
        caster: island
        color: Qt.rgba(0, 0, 0, 0.55)
        radius: root.corner
        blur: 10
        offsetY: 5
        opacity: island.opacity
    }

    Item {
        id: island
        objectName: "updateIslandBand"
        width: root.width
        height: root.band
        // Out of sight it waits one band height above its place.
        y: root.topGap - (root.shown ? 0 : root.band)
        opacity: root.shown ? 1 : 0
        visible: opacity > 0
        Behavior on y { NumberAnimation { duration: 420; easing.type: Easing.OutCubic } }
        Behavior on opacity { NumberAnimation { duration: 420; easing.type: Easing.OutCubic } }

        Rectangle {
            anchors.fill: parent
            radius: root.corner
            color: "black"
        }

        Row {
            objectName: "updateIslandRow"
            height: 44
            anchors.horizontalCenter: parent.horizontalCenter
            leftPadding: 16
            rightPadding: 10
            spacing: 10

            VeltoMark {
                anchors.verticalCenter: parent.verticalCenter
                size: 16
                color: Theme.text
            }
            Text {
                textFormat: Text.PlainText
                objectName: "updateIslandText"
                anchors.verticalCenter: parent.verticalCenter
                text: root.model !== null ? root.model.text : ""
                color: "white"
                font.pointSize: 12.5 * 0.75 // points at 96 dpi
                font.weight: Font.Medium
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 1
                height: 16
                color: Qt.rgba(1, 1, 1, 0.14)
            }
            IslandQuietButton {
                objectName: "updateIslandLater"
                anchors.verticalCenter: parent.verticalCenter
                text: "Later"
                onClicked: if (root.model !== null) root.model.later()
            }
            IslandGoButton {
                objectName: "updateIslandUpdate"
                anchors.verticalCenter: parent.verticalCenter
                text: root.model !== null ? root.model.goLabel : "Update"
                onClicked: if (root.model !== null) root.model.update()
            }
        }
    }
}
