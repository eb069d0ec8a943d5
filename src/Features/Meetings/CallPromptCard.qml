import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.Meetings

// The call card: the badge, what was noticed, and the answers, inside a
// 24-point transparent margin that holds its shadow. Every text comes from
// the model; the buttons call the controller.
Item {
    id: root
    required property CallPromptModel model
    required property CallPromptController controller

    readonly property real margin: 24
    readonly property bool hovering: model ? model.hovering : false

    implicitWidth: card.width + 2 * margin
    implicitHeight: card.height + 2 * margin

    Item {
        id: slide
        x: root.margin + (root.model && root.model.shown ? 0 : 36)
        y: root.margin
        width: card.width
        height: card.height
        opacity: root.model && root.model.shown ? 1 : 0
        Behavior on x { NumberAnimation { duration: 340; easing.type: Easing.OutCubic } }
        Behavior on opacity { NumberAnimation { duration: 340; easing.type: Easing.OutCubic } }

        Shadow {
            caster: card
            color: Qt.rgba(0, 0, 0, 0.45)
            blur: 16
            offsetY: 10
            radius: 18
        }

        Rectangle {
            id: card
            width: 392
            height: row.implicitHeight + 24
            radius: 18
            color: Qt.rgba(0.086, 0.086, 0.1, 0.96)
            clip: true

            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.06) }
                    GradientStop { position: 0.5; color: "transparent" }
                }
            }

            RowLayout {
                id: row
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 12
                anchors.topMargin: 12
                anchors.bottomMargin: 12
                spacing: 12

                CallSourceBadge {
                    size: 40
                    kind: root.model ? root.model.badgeKind : "platform"
                    key: root.model ? root.model.badgeKey : "mic"
                    appName: root.model ? root.model.appName : ""
                    Layout.alignment: Qt.AlignVCenter
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    spacing: 3
                    Text {
                        Layout.fillWidth: true
                        text: root.model ? root.model.title : ""
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: Theme.text
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Text {
                        Layout.fillWidth: true
                        text: root.model ? root.model.line : ""
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: Theme.secondary
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Text {
                        Layout.fillWidth: true
                        Layout.topMargin: 1
                        text: root.model ? root.model.footer : ""
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: Theme.tertiary
                    }
                }

                ColumnLayout {
                    Layout.alignment: Qt.AlignVCenter
                    spacing: 6
                    visible: root.model ? root.model.ask : false
                    VeltoButton {
                        text: "Record"
                        variant: ButtonLook.Primary
                        size: ButtonLook.Small
                        minWidth: 84
                        onClicked: root.controller.record()
                    }
                    VeltoButton {
                        text: "Not now"
                        variant: ButtonLook.Secondary
                        size: ButtonLook.Small
                        minWidth: 84
                        onClicked: root.controller.notNow()
                    }
                }
                VeltoButton {
                    Layout.alignment: Qt.AlignVCenter
                    visible: root.model ? !root.model.ask : false
                    text: "Stop"
                    variant: ButtonLook.Secondary
                    size: ButtonLook.Small
                    minWidth: 72
                    onClicked: root.controller.stop()
                }
            }

            // The countdown drains along the bottom edge, inside the corners.
            Rectangle {
                x: card.radius / 2
                y: card.height - height
                height: 2
                width: (card.width - card.radius) * (root.model ? root.model.remaining : 0)
                color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, root.hovering ? 0.45 : 0.85)
            }

            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: "transparent"
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.12)
            }
        }

        VeltoButton {
            id: close
            variant: ButtonLook.Secondary
            size: ButtonLook.Small
            iconOnly: true
            symbol: "xmark"
            symbolSize: 9
            scale: 0.78
            x: -9
            y: -9
            opacity: root.model && root.model.ask && root.hovering ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
            Accessible.name: "Not now"
            onClicked: root.controller.notNow()
        }
    }
}
