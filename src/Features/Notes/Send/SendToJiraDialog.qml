import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.NoteSending

// "Send action items to Jira": looking for the connection, asking to
// connect one, no action items, or the form with project and issue type.
// What it shows comes from `jira`; every click goes back to it.
Item {
    id: root
    /// The dialog's state; none draws an empty card.
    property SendToJiraDialogState jira: null
    property bool escapes: true
    signal close()

    readonly property bool ready: root.jira !== null
    readonly property string state: ready ? jira.state : "looking"

    DialogCard {
        objectName: "jiraCard"
        anchors.fill: parent
        cardWidth: 420
        escapes: root.escapes
        onClose: root.close()

        ColumnLayout {
            width: 420 - 44
            spacing: 16

            Text {
                textFormat: Text.PlainText
                text: "Send action items to Jira"
                font: Theme.vtHeading
                color: Theme.text
            }

            WorkspaceLoading {
                objectName: "lookingForJira"
                visible: root.state === "looking"
                text: "Looking for your Jira"
            }

            ColumnLayout {
                Layout.fillWidth: true
                visible: root.state === "notConnected"
                spacing: 12
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "Connect Jira first to send action items as issues."
                    font: Theme.vtBody
                    color: Theme.secondary
                }
                VeltoButton {
                    objectName: "goToIntegrations"
                    text: "Go to Integrations"
                    symbol: "arrow.right"
                    symbolAfter: true
                    variant: ButtonLook.Secondary
                    size: ButtonLook.Small
                    onClicked: root.jira.goToIntegrations()
                }
            }

            Text {
                objectName: "jiraNoItems"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                visible: root.state === "noItems"
                wrapMode: Text.Wrap
                text: "This note has no action items to send."
                font: Theme.vtBody
                color: Theme.secondary
            }

            ColumnLayout {
                objectName: "jiraForm"
                Layout.fillWidth: true
                visible: root.state === "form"
                spacing: 14
                Text {
                    objectName: "jiraIntro"
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: root.ready ? root.jira.intro : ""
                    font: Theme.vtBody
                    color: Theme.secondary
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    DialogLabel { text: "Project" }
                    WorkspaceLoading {
                        visible: root.ready && root.jira.loading
                        Layout.preferredHeight: 32
                        text: "Loading"
                    }
                    Text {
                        objectName: "noProjects"
                        textFormat: Text.PlainText
                        visible: root.ready && !root.jira.loading && root.jira.projectOptions.length === 0
                        text: "No projects found in your Jira site."
                        font: Theme.vtBody
                        color: Theme.secondary
                    }
                    MenuPill {
                        objectName: "projectPicker"
                        visible: root.ready && !root.jira.loading && root.jira.projectOptions.length > 0
                        value: root.ready ? root.jira.projectKey : ""
                        options: root.ready ? root.jira.projectOptions : []
                        onPick: id => root.jira.pickProject(id)
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    DialogLabel { text: "Issue type" }
                    MenuPill {
                        objectName: "typePicker"
                        value: root.ready ? root.jira.issueType : ""
                        options: root.ready ? root.jira.typeOptions : []
                        onPick: id => root.jira.pickType(id)
                    }
                }
                Text {
                    objectName: "jiraError"
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    visible: text !== ""
                    wrapMode: Text.Wrap
                    text: root.ready ? root.jira.error : ""
                    font: Theme.vtCaption
                    color: Theme.text
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Item { Layout.fillWidth: true }
                    VeltoButton {
                        text: "Cancel"
                        variant: ButtonLook.Ghost
                        size: ButtonLook.Small
                        enabled: root.ready && !root.jira.sending
                        onClicked: root.jira.close()
                    }
                    VeltoButton {
                        objectName: "sendToJira"
                        text: root.ready ? root.jira.sendLabel : ""
                        variant: ButtonLook.Primary
                        size: ButtonLook.Small
                        minWidth: 104
                        loading: root.ready && root.jira.sending
                        enabled: root.ready && root.jira.canSend
                        onClicked: root.jira.send()
                    }
                }
            }
        }
    }
}
