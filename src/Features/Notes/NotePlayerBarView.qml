import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velto.Design
import Velto.Notes

// The note's player bar; `bar` (a NotePlayerBar) decides what it shows and
// does, so two bars of one note always agree.
Rectangle {
    id: root
    property var bar: null
    readonly property bool holds: bar ? bar.holds : false

    implicitWidth: 480
    implicitHeight: 48
    radius: 14
    color: Theme.fill
    border.color: Theme.hairline
    border.width: 1

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 16
        spacing: 14

        VeltoButton {
            objectName: "playButton"
            Layout.alignment: Qt.AlignVCenter
            variant: ButtonLook.Secondary
            size: ButtonLook.Small
            iconOnly: true
            symbol: root.bar ? root.bar.playIcon : "play.fill"
            symbolSize: 11
            ToolTip.text: root.bar ? root.bar.playHelp : ""
            ToolTip.visible: hovered && ToolTip.text.length > 0
            ToolTip.delay: 500
            onClicked: if (root.bar) root.bar.playClicked()
        }
        Row {
            Layout.alignment: Qt.AlignVCenter
            spacing: 4
            Text {
                objectName: "elapsedText"
                textFormat: Text.PlainText
                text: root.bar ? root.bar.elapsedText : "0:00"
                color: root.holds ? Theme.text : Theme.secondary
                font: Theme.vtMono
                Behavior on color { ColorAnimation { duration: 150; easing: Theme.easeOut } }
            }
            Text { textFormat: Text.PlainText; text: "/"; color: Theme.tertiary; font: Theme.vtMono }
            Text {
                objectName: "totalText"
                textFormat: Text.PlainText
                text: root.bar ? root.bar.totalText : "0:00"
                color: Theme.secondary
                font: Theme.vtMono
            }
        }
        Item {
            id: scrubber
            objectName: "scrubber"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            implicitHeight: 14
            readonly property real fraction: root.bar ? root.bar.fraction : 0

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                height: 3
                radius: 1.5
                color: Qt.rgba(1, 1, 1, 0.12)
            }
            Rectangle {
                objectName: "progress"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, scrubber.fraction * scrubber.width)
                height: 3
                radius: 1.5
                color: Theme.primary
            }
            Shadow {
                caster: knob
                color: Qt.rgba(0, 0, 0, 0.5)
                radius: 5.5
                blur: 2
                offsetY: 1
                opacity: knob.opacity
            }
            Rectangle {
                id: knob
                objectName: "knob"
                anchors.verticalCenter: parent.verticalCenter
                x: Math.max(0, Math.min(scrubber.width - 11, scrubber.fraction * scrubber.width - 5.5))
                width: 11
                height: 11
                radius: 5.5
                color: "white"
                opacity: root.bar && root.bar.knobShown ? 1 : 0
                // A drag shows the knob at once; the player taking or
                // leaving the note fades it.
                Behavior on opacity {
                    enabled: !(root.bar && root.bar.dragging)
                    NumberAnimation { duration: 150; easing: Theme.easeOut }
                }
            }
            // A press is a drag from its first point, so a plain click
            // seeks where it landed.
            MouseArea {
                anchors.fill: parent
                onPressed: mouse => { if (root.bar) root.bar.dragTo(mouse.x, scrubber.width) }
                onPositionChanged: mouse => { if (root.bar && pressed) root.bar.dragTo(mouse.x, scrubber.width) }
                onReleased: mouse => { if (root.bar) root.bar.release(mouse.x, scrubber.width) }
            }
        }
        Text {
            id: speed
            objectName: "speedMenu"
            Layout.alignment: Qt.AlignVCenter
            opacity: root.holds ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 150; easing: Theme.easeOut } }
            textFormat: Text.PlainText
            text: root.bar ? root.bar.rateText : ""
            color: Theme.text
            font: Theme.vtCaption
            HoverHandler { id: speedHover }
            TapHandler {
                onTapped: {
                    if (!root.bar)
                        return
                    const items = root.bar.speedLabels.map((label, i) =>
                        PopUp.item(label, "", label === root.bar.rateText, () => root.bar.chooseSpeed(i)))
                    PopUp.show(items, speed)
                }
            }
            ToolTip.text: "Speed"
            ToolTip.visible: speedHover.hovered
            ToolTip.delay: 500
        }
    }
}
