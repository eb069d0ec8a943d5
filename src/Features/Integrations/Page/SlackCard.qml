pragma ComponentBehavior: Bound

import QtQuick
import Velto.Design
import Velto.Integrations

// The "Chat apps" card: what the Slack connector does, the workspaces
// linked with their "Unlink", and the install button.
IntegrationCard {
    id: root
    property IntegrationsView view: null
    objectName: "slackCard"

    Item {
        width: parent.width
        height: Math.max(40, texts.height, install.height)

        BrandTile {
            provider: "slack"
            size: 40
        }
        Column {
            id: texts
            x: 54
            width: parent.width - 54 - 12 - install.width

            Row {
                spacing: 5
                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "text.bubble"
                    size: 10
                    color: Theme.tertiary
                }
                Text {
                    textFormat: Text.PlainText
                    text: "Ask Velto in Slack"
                    font: Theme.vtCaption
                    color: Theme.tertiary
                }
            }
            Text {
                textFormat: Text.PlainText
                topPadding: 4
                text: "Slack"
                font: Theme.font(14, Font.DemiBold)
                color: Theme.text
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                topPadding: 3
                text: "Ask about your meetings without leaving Slack. Answers come from your own notes."
                font: Theme.vtBody
                color: Theme.secondary
                wrapMode: Text.Wrap
            }
            Column {
                topPadding: 12
                width: parent.width
                spacing: 6
                Repeater {
                    model: ["DM the Velto bot or mention it in a channel to ask about any meeting",
                            "Answers cite the notes they came from and open in Ask Velto",
                            "Type /velto anywhere for a private answer"]
                    TickLine {
                        id: tick
                        required property string modelData
                        width: parent.width
                        text: tick.modelData
                    }
                }
            }
            Column {
                objectName: "slackRows"
                width: parent.width
                topPadding: 16
                spacing: 8
                visible: slackRepeater.count > 0
                Repeater {
                    id: slackRepeater
                    model: root.view ? root.view.slackRows : null
                    Rectangle {
                        id: slackRow
                        required property string identityId
                        required property string line
                        required property bool busy
                        width: parent.width
                        height: 38
                        radius: 9
                        color: Qt.rgba(0, 0, 0, 0.18)
                        border.width: 1
                        border.color: Theme.hairline
                        Text {
                            textFormat: Text.PlainText
                            x: 12
                            width: parent.width - 12 - 8 - unlink.width - 4
                            anchors.verticalCenter: parent.verticalCenter
                            text: slackRow.line
                            font: Theme.vtBody
                            color: Theme.alpha(Theme.text, 0.9)
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        VeltoButton {
                            id: unlink
                            objectName: "unlinkButton"
                            anchors.right: parent.right
                            anchors.rightMargin: 4
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Unlink"
                            variant: ButtonLook.Ghost
                            size: ButtonLook.Small
                            loading: slackRow.busy
                            onClicked: root.view.unlink(slackRow.identityId)
                        }
                    }
                }
            }
        }
        VeltoButton {
            id: install
            objectName: "slackInstall"
            anchors.right: parent.right
            text: root.view ? root.view.slackButton : ""
            symbol: "powerplug"
            variant: ButtonLook.Secondary
            size: ButtonLook.Small
            loading: root.view !== null && root.view.slackLoading
            enabled: root.view !== null && root.view.slackEnabled
            onClicked: root.view.addToSlack()
        }
    }
}
