pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Velto.Design

// The question box: the attached files, the attach button, the growing
// field, and send with its dictation hint, or stop while an answer streams.
Rectangle {
    id: root
    /// The composer's state (AskComposer).
    property var composer: null
    readonly property alias field: textView.field

    readonly property bool focused: composer ? composer.focused : false
    implicitHeight: column.implicitHeight + 16
    radius: 16
    color: Qt.rgba(0, 0, 0, 0.32)
    border.color: focused ? Theme.alpha(Theme.primary, 0.7) : Qt.rgba(1, 1, 1, 0.1)
    border.width: focused ? 1.5 : 1
    Behavior on border.color { ColorAnimation { duration: 150; easing: Theme.easeOut } }

    Column {
        id: column
        x: root.composer ? root.composer.leadingInset : 14
        y: 8
        width: root.width - x - 8
        spacing: 10

        FlowRow {
            objectName: "chips"
            visible: chipRepeater.count > 0
            width: parent.width
            spacing: 6
            Repeater {
                id: chipRepeater
                model: root.composer ? root.composer.chips : null
                AskChip {
                    id: attached
                    onRemove: root.composer.remove(attached.uploadId)
                }
            }
            Row {
                visible: root.composer ? root.composer.uploading : false
                height: 26
                spacing: 6
                Spinner { anchors.verticalCenter: parent.verticalCenter; size: 11 }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Reading your file"
                    font: Theme.vtCaption
                    color: Theme.tertiary
                }
            }
        }

        Item {
            width: parent.width
            height: Math.max(textArea.height + 4, trailing.height)
            VeltoButton {
                id: attach
                objectName: "attach"
                visible: root.composer ? root.composer.attaches : false
                anchors.bottom: parent.bottom
                symbol: "paperclip"
                symbolSize: 13
                iconOnly: true
                variant: ButtonLook.Ghost
                size: ButtonLook.Small
                enabled: root.composer ? root.composer.attachEnabled : false
                Accessible.name: "Attach files"
                onClicked: root.composer.attach()
                ToolTip.text: root.composer ? root.composer.attachTooltip : ""
                ToolTip.visible: hoverTip.hovered
                ToolTip.delay: 500
                // A disabled button still explains why.
                HoverHandler { id: hoverTip; enabled: true }
            }
            Item {
                id: textArea
                x: attach.visible ? attach.width + 8 : 0
                width: trailing.x - 8 - x
                height: root.composer ? root.composer.fieldHeight : 20
                ComposerTextView {
                    id: textView
                    anchors.fill: parent
                    composer: root.composer
                }
                Text {
                    objectName: "placeholder"
                    textFormat: Text.PlainText
                    visible: root.composer ? root.composer.showPlaceholder : true
                    y: 1
                    // Within the field: a long placeholder in a narrow column
                    // ends in an ellipsis before the key hint and the button.
                    width: parent.width
                    elide: Text.ElideRight
                    text: root.composer ? root.composer.placeholder : ""
                    font: Theme.font(14)
                    color: Theme.tertiary
                    enabled: false
                }
            }
            Item {
                id: trailing
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                width: root.composer && root.composer.asking ? stop.width : sendRow.width
                height: 28
                Row {
                    id: sendRow
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    visible: opacity > 0
                    opacity: root.composer && root.composer.asking ? 0 : 1
                    Behavior on opacity { NumberAnimation { duration: 200; easing: Theme.easeOut } }
                    Text {
                        objectName: "hint"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: opacity > 0
                        opacity: root.composer && root.composer.showHint ? 1 : 0
                        Behavior on opacity { NumberAnimation { duration: 150; easing: Theme.easeOut } }
                        textFormat: Text.StyledText
                        text: "hold <font color=\"" + Theme.secondary + "\">"
                              + (root.composer ? root.composer.keyName : "") + "</font> to talk"
                        font: Theme.font(11)
                        color: Theme.tertiary
                    }
                    VeltoButton {
                        objectName: "send"
                        symbol: "arrow.up"
                        symbolSize: 11
                        iconOnly: true
                        variant: ButtonLook.Accent
                        size: ButtonLook.Small
                        enabled: root.composer ? root.composer.canSend : false
                        Accessible.name: "Send"
                        onClicked: root.composer.sendNow()
                        ToolTip.text: root.composer ? root.composer.sendTooltip : ""
                        ToolTip.visible: sendHover.hovered
                        ToolTip.delay: 500
                        HoverHandler { id: sendHover }
                    }
                }
                VeltoButton {
                    id: stop
                    objectName: "stop"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: opacity > 0
                    opacity: root.composer && root.composer.asking ? 1 : 0
                    scale: root.composer && root.composer.asking ? 1 : 0.8
                    Behavior on opacity { NumberAnimation { duration: 200; easing: Theme.easeOut } }
                    Behavior on scale { NumberAnimation { duration: 200; easing: Theme.easeOut } }
                    iconOnly: true
                    variant: ButtonLook.Secondary
                    size: ButtonLook.Small
                    Accessible.name: "Stop generating"
                    onClicked: root.composer.stopAnswer()
                    ToolTip.text: "Stop generating (esc)"
                    ToolTip.visible: hovered
                    ToolTip.delay: 500
                    Rectangle {
                        anchors.centerIn: parent
                        width: 9
                        height: 9
                        radius: 2.5
                        color: Qt.rgba(1, 1, 1, 0.82)
                    }
                    BorderBeam {
                        anchors.fill: parent
                        active: root.composer ? root.composer.asking : false
                        colorful: true
                        strength: 0.6
                        period: 2.6
                    }
                }
            }
        }
    }
}
