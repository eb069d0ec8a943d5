pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Velto.Design

// The recordings still on this computer: one row each, dividers between,
// in a rounded box. The rows' texts come from C++.
Rectangle {
    id: root
    property var rows: []
    signal retry(string id)
    signal reveal(string id)

    implicitHeight: column.implicitHeight + 8
    radius: 14
    color: Qt.rgba(Theme.fill.r, Theme.fill.g, Theme.fill.b, Theme.fill.a * 0.6)
    border.width: 1
    border.color: Theme.hairline

    Column {
        id: column
        y: 4
        width: parent.width
        Repeater {
            model: root.rows
            delegate: Column {
                id: rowItem
                required property var modelData
                width: column.width
                Item {
                    width: parent.width
                    height: Math.max(26, texts.implicitHeight) + 20
                    PlatformTile {
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        size: 26
                        kind: rowItem.modelData.tileKind
                        platform: rowItem.modelData.tilePlatform
                        appId: rowItem.modelData.tileApp
                    }
                    Column {
                        id: texts
                        x: 14 + 26 + 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - x - 14 - (button.visible ? button.width + 12 : 0)
                        spacing: 2
                        Text {
                            width: parent.width
                            text: rowItem.modelData.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: Theme.vtLabel
                            color: Theme.text
                        }
                        Text {
                            text: rowItem.modelData.meta
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            color: Theme.tertiary
                        }
                        Text {
                            text: rowItem.modelData.label
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: rowItem.modelData.labelStrong ? Theme.text : Theme.secondary
                            HoverHandler { id: labelHover }
                            ToolTip.visible: labelHover.hovered && rowItem.modelData.help !== ""
                            ToolTip.text: rowItem.modelData.help
                        }
                        Item {
                            visible: rowItem.modelData.showsBar
                            width: Math.min(parent.width, 320)
                            height: visible ? 6 : 0
                            Rectangle {
                                y: 3
                                width: parent.width
                                height: 3
                                radius: 1.5
                                color: Theme.fill
                            }
                            Rectangle {
                                y: 3
                                width: Math.max(rowItem.modelData.fraction * parent.width, 3)
                                height: 3
                                radius: 1.5
                                color: Theme.primary
                                Behavior on width { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
                            }
                        }
                    }
                    VeltoButton {
                        id: button
                        anchors.right: parent.right
                        anchors.rightMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        visible: rowItem.modelData.action !== ""
                        text: rowItem.modelData.action
                        variant: ButtonLook.Secondary
                        size: ButtonLook.Small
                        onClicked: root.retry(rowItem.modelData.id)
                    }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: menu.popup()
                    }
                    Menu {
                        id: menu
                        MenuItem {
                            text: "Show recording in Files"
                            onTriggered: root.reveal(rowItem.modelData.id)
                        }
                    }
                }
                Hairline {
                    visible: !rowItem.modelData.last
                    x: 10
                    width: parent.width - 20
                }
            }
        }
    }
}
