import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velto.Design

// One unopened offer of Spotter's: a slim capsule reading "Answer ready: "
// and the reason. The whole row but the close button opens it.
Item {
    id: root
    /// The chip's look: {id, label, help}.
    required property var look
    signal open()
    signal dismiss()

    implicitHeight: 30
    implicitWidth: 200

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.fill
        border.width: 1
        border.color: Theme.alpha(Theme.primary, 0.35)
    }
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 2
        spacing: 4
        AbstractButton {
            id: openButton
            objectName: "proactiveChipOpen"
            Layout.fillWidth: true
            Layout.fillHeight: true
            hoverEnabled: true
            focusPolicy: Qt.NoFocus
            ToolTip.text: root.look ? root.look.help : ""
            ToolTip.visible: hovered
            ToolTip.delay: 500
            onClicked: root.open()
            background: null
            contentItem: RowLayout {
                spacing: 6
                ProactiveSpark { on: true; Layout.alignment: Qt.AlignVCenter }
                Text {
                    objectName: "proactiveChipLabel"
                    textFormat: Text.PlainText
                    text: root.look ? root.look.label : ""
                    font: Theme.vtCaption
                    color: Theme.secondary
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                }
            }
        }
        VeltoButton {
            objectName: "proactiveChipDismiss"
            symbol: "xmark"
            symbolSize: 9
            iconOnly: true
            variant: ButtonLook.Ghost
            size: ButtonLook.Small
            focusPolicy: Qt.NoFocus
            ToolTip.text: "Dismiss"
            ToolTip.visible: hovered
            ToolTip.delay: 500
            onClicked: root.dismiss()
        }
    }
}
