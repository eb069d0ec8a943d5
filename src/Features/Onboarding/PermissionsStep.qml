pragma ComponentBehavior: Bound

import QtQuick
import Velto.Design
import Velto.Onboarding

// The three permissions, each with its live state and its request. The
// step's model decides what each row shows and when "Continue" may go.
Item {
    id: root
    property PermissionsStepModel step: null

    objectName: "permissionsStep"
    // Return is the screen's default action wherever the focus is; the
    // step does nothing while "Continue" is held back.
    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: if (root.step) root.step.proceed()
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(420, root.width - 80)
        spacing: 32

        StepTitle {
            width: parent.width
            title: root.step ? root.step.title : ""
            subtitle: root.step ? root.step.subtitle : ""
        }

        Column {
            width: parent.width
            spacing: 20
            Repeater {
                model: root.step ? root.step.rows : null
                delegate: Item {
                    id: row
                    required property string symbol
                    required property string title
                    required property string detail
                    required property bool allowed
                    required property int index
                    objectName: "permissionRow" + row.index
                    width: parent.width
                    height: Math.max(labels.implicitHeight, 28)

                    Item {
                        id: glyph
                        width: 22
                        height: parent.height
                        SymbolImage {
                            anchors.centerIn: parent
                            symbol: row.symbol
                            size: 15
                            color: Theme.secondary
                        }
                    }
                    Column {
                        id: labels
                        anchors.left: glyph.right
                        anchors.leftMargin: 14
                        anchors.right: action.left
                        anchors.rightMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            width: parent.width
                            textFormat: Text.PlainText
                            text: row.title
                            font: Theme.vtLabel
                            color: Theme.text
                        }
                        Text {
                            width: parent.width
                            textFormat: Text.PlainText
                            wrapMode: Text.WordWrap
                            text: row.detail
                            font: Theme.vtCaption
                            color: Theme.tertiary
                        }
                    }
                    Item {
                        id: action
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(mark.implicitWidth, allow.implicitWidth)
                        height: Math.max(mark.implicitHeight, allow.implicitHeight)
                        DoneMark {
                            id: mark
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Allowed"
                            opacity: row.allowed ? 1 : 0
                            visible: opacity > 0
                            Behavior on opacity { enabled: !Theme.reduceMotion; NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
                        }
                        VeltoButton {
                            id: allow
                            objectName: "allow" + row.index
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            variant: ButtonLook.Secondary
                            size: ButtonLook.Small
                            minWidth: 76
                            text: "Allow"
                            opacity: row.allowed ? 0 : 1
                            visible: opacity > 0
                            Behavior on opacity { enabled: !Theme.reduceMotion; NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
                            onClicked: if (root.step) root.step.allow(row.index)
                        }
                    }
                }
            }
        }

        Column {
            width: parent.width
            spacing: 12
            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 4
                VeltoButton {
                    objectName: "permissionsContinue"
                    anchors.horizontalCenter: parent.horizontalCenter
                    variant: ButtonLook.Primary
                    size: ButtonLook.Medium
                    text: "Continue"
                    enabled: root.step !== null && root.step.canContinue
                    onClicked: root.step.proceed()
                }
                VeltoButton {
                    objectName: "permissionsSkip"
                    anchors.horizontalCenter: parent.horizontalCenter
                    variant: ButtonLook.Ghost
                    size: ButtonLook.Small
                    text: "Skip for now"
                    onClicked: if (root.step) root.step.skip()
                }
            }
            FootNote {
                width: parent.width
                note: root.step ? root.step.footNote : ""
            }
            Text {
                objectName: "permissionsHelp"
                width: parent.width
                visible: text !== ""
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                text: root.step ? root.step.help : ""
                font: Theme.vtCaption
                color: Theme.secondary
            }
        }
    }
}
