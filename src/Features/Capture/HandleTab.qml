import QtQuick
import QtQuick.Controls
import Velto.Capture
import Velto.Design

// The folded tab: live mark, elapsed time, the own level and a chevron,
// flush against the right edge. A click unfolds the column.
Item {
    id: root
    required property HandleModel model
    readonly property bool paused: model ? model.paused : false

    implicitWidth: 40
    implicitHeight: 132

    // Glass, then black at 0.55; left corners rounded, right ones square.
    Item {
        anchors.fill: parent
        clip: true
        Rectangle {
            width: parent.width + 14
            height: parent.height
            radius: 14
            color: Qt.rgba(0, 0, 0, 0.55)
            border.color: Theme.hairline
            border.width: 1
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: 12

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 8; height: 8
            Rectangle { anchors.fill: parent; radius: 4; color: Theme.tertiary; visible: root.paused }
            LiveDot { anchors.fill: parent; visible: !root.paused; color: Theme.primary; beat: root.model ? root.model.beat : 0; beatsPerPulse: 15 }
        }
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 14; height: 40
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                rotation: -90
                text: root.model ? root.model.clockText : "0:00"
                font: Theme.vtMono
                color: Theme.secondary
            }
        }
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 14; height: 24
            LevelMeter {
                anchors.centerIn: parent
                rotation: 90
                width: 24
                level: root.model ? root.model.level : 0
                count: 6
                meterHeight: 12
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "\u2039"
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.tertiary
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: if (root.model) root.model.toggle()
    }
    ToolTip.visible: area.containsMouse
    ToolTip.delay: 500
    ToolTip.text: "Show the live words (" + (root.model ? root.model.foldKeys : "")
                  + (root.model && root.model.keysPlace !== "" ? " " + root.model.keysPlace : "") + ")"
}
