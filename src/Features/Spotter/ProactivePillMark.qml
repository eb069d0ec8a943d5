import QtQuick
import QtQuick.Controls.Basic
import Velto.Design

// The end of the pill: with cards waiting and the panel closed, a button
// that opens it to them ("2 ready"); while the mode is on otherwise, the
// spark alone; else nothing. `mark` is 0 nothing, 1 the spark, 2 the button.
Item {
    id: root
    property int mark: 0
    property string text: ""
    signal open()

    visible: mark !== 0
    implicitWidth: mark === 2 ? button.implicitWidth : mark === 1 ? spark.implicitWidth : 0
    implicitHeight: 22

    ProactiveSpark {
        id: spark
        objectName: "proactiveMarkSpark"
        visible: root.mark === 1
        anchors.centerIn: parent
        on: true
        HoverHandler { id: sparkHover }
        ToolTip.text: "Speak up on its own is on: Spotter may put up an answer without being asked"
        ToolTip.visible: sparkHover.hovered
        ToolTip.delay: 500
    }
    AbstractButton {
        id: button
        objectName: "proactiveReady"
        visible: root.mark === 2
        text: root.text
        anchors.verticalCenter: parent.verticalCenter
        leftPadding: 8
        rightPadding: 8
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: 22
        hoverEnabled: true
        focusPolicy: Qt.NoFocus
        ToolTip.text: "Spotter has something for you. Click to see it."
        ToolTip.visible: hovered
        ToolTip.delay: 500
        onClicked: root.open()
        background: Rectangle {
            radius: height / 2
            color: Theme.alpha(Theme.primary, 0.18)
            border.width: 1
            border.color: Theme.alpha(Theme.primary, 0.45)
        }
        contentItem: Row {
            spacing: 4
            ProactiveSpark { anchors.verticalCenter: parent.verticalCenter; on: true }
            Text {
                objectName: "proactiveReadyText"
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: root.text
                font: Theme.vtCaption
                color: Theme.text
            }
        }
    }
}
