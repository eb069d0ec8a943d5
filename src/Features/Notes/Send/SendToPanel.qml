import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.NoteSending

// "Send to apps": the Jira row for the note's action items and the
// receipts of earlier sends. What it shows comes from `panel`.
Item {
    id: root
    /// The panel's state; none draws an empty panel.
    property SendToPanelState panel: null
    property bool escapes: true
    signal close()

    readonly property bool ready: root.panel !== null

    SidePanel {
        objectName: "sendPanel"
        anchors.fill: parent
        title: "Send to apps"
        symbol: "paperplane"
        panelWidth: 400
        escapes: root.escapes
        onClose: root.close()

        ColumnLayout {
            width: 400 - 40
            spacing: 22

            // 1. Action items.
            Text {
                objectName: "noItems"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                visible: root.ready && root.panel.actionItemCount < 1
                wrapMode: Text.Wrap
                text: "This note has no action items to send."
                font: Theme.vtBody
                color: Theme.secondary
            }
            ColumnLayout {
                Layout.fillWidth: true
                visible: root.ready && root.panel.actionItemCount >= 1
                spacing: 8
                DialogLabel { text: "Action items" }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: jiraRow.implicitHeight + 24
                    radius: 12
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.hairline
                    RowLayout {
                        id: jiraRow
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        spacing: 10
                        BrandTile { provider: "atlassian"; size: 32 }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                textFormat: Text.PlainText
                                text: "Jira"
                                font: Theme.vtLabel
                                color: Theme.text
                            }
                            Text {
                                objectName: "jiraLine"
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: root.ready ? root.panel.jiraLine : ""
                                font: Theme.vtCaption
                                color: Theme.tertiary
                                // Two lines, so the open and done counts after
                                // the issue count are never cut off.
                                wrapMode: Text.WordWrap
                                elide: Text.ElideRight
                                maximumLineCount: 2
                            }
                        }
                        Item { Layout.preferredWidth: 8 }
                        VeltoButton {
                            objectName: "sendJira"
                            text: root.ready ? root.panel.jiraButton : "Send"
                            enabled: root.ready && root.panel.jiraEnabled
                            variant: ButtonLook.Secondary
                            size: ButtonLook.Small
                            onClicked: root.panel.chooseJira()
                        }
                    }
                }
            }

            // 2. Receipts.
            WorkspaceLoading {
                objectName: "fetching"
                visible: root.ready && root.panel.fetching
                text: "Fetching what was sent"
            }
            ColumnLayout {
                Layout.fillWidth: true
                visible: root.ready && receiptRows.count > 0
                spacing: 8
                DialogLabel { text: "Recent" }
                Repeater {
                    id: receiptRows
                    model: root.ready ? root.panel.receipts : null
                    ReceiptRow {
                        required receiptId
                        required mark
                        required title
                        required line
                        required openable
                        Layout.fillWidth: true
                        onOpenAsked: id => root.panel.open(id)
                    }
                }
            }
        }
    }
}
