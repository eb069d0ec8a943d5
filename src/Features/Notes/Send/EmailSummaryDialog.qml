pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velto.Design
import Velto.NoteSending

// "Email summary": who took part with their suggested addresses as chips,
// the addresses added by hand, the add row and the send button. What it
// shows comes from `mail`; every click goes back to it.
Item {
    id: root
    /// The dialog's state; none draws an empty card.
    property EmailSummaryDialogState mail: null
    property bool escapes: true
    signal close()

    readonly property bool ready: root.mail !== null

    DialogCard {
        objectName: "emailCard"
        anchors.fill: parent
        cardWidth: 440
        escapes: root.escapes
        onClose: root.close()

        ColumnLayout {
            width: 440 - 44
            spacing: 16

            // 1. Head.
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                Rectangle {
                    implicitWidth: 36
                    implicitHeight: 36
                    radius: 10
                    color: Theme.alpha(Theme.primary, 0.16)
                    SymbolImage {
                        anchors.centerIn: parent
                        symbol: "envelope"
                        size: 15
                        color: Theme.primary
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    text: "Email summary"
                    font: Theme.vtHeading
                    color: Theme.text
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "Send this meeting's summary to its participants. Pick the right address for each person. Nothing sends until you confirm."
                    font: Theme.vtBody
                    color: Theme.secondary
                }
            }

            // 2. Loading.
            WorkspaceLoading {
                objectName: "findingPeople"
                visible: !root.ready || root.mail.loading
                Layout.topMargin: 18
                Layout.bottomMargin: 18
                text: "Finding who was there"
            }

            // 3. Participants, added addresses, the add row.
            ColumnLayout {
                Layout.fillWidth: true
                visible: root.ready && !root.mail.loading && personRows.count > 0
                spacing: 8
                DialogLabel { text: "Participants" }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: Math.min(peopleColumn.implicitHeight, 250)
                    radius: 12
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.hairline
                    clip: true
                    Flickable {
                        anchors.fill: parent
                        contentHeight: peopleColumn.implicitHeight
                        boundsBehavior: Flickable.StopAtBounds
                        Column {
                            id: peopleColumn
                            width: parent.width
                            Repeater {
                                id: personRows
                                model: root.ready ? root.mail.people : null
                                Column {
                                    id: personRow
                                    required property string name
                                    required property bool noEmail
                                    required property list<string> addresses
                                    required property list<string> selectedAddresses
                                    required property int index
                                    width: peopleColumn.width
                                    Item {
                                        width: parent.width
                                        height: personBody.implicitHeight + 22
                                        ColumnLayout {
                                            id: personBody
                                            x: 14
                                            y: 11
                                            width: parent.width - 28
                                            spacing: 6
                                            Text {
                                                textFormat: Text.PlainText
                                                Layout.fillWidth: true
                                                text: personRow.name
                                                font: Theme.vtLabel
                                                color: Theme.text
                                                elide: Text.ElideRight
                                            }
                                            Text {
                                                textFormat: Text.PlainText
                                                visible: personRow.noEmail
                                                text: "No known email. Add it below."
                                                font: Theme.vtCaption
                                                color: Theme.tertiary
                                            }
                                            FlowRow {
                                                Layout.fillWidth: true
                                                visible: !personRow.noEmail
                                                spacing: 6
                                                Repeater {
                                                    model: personRow.addresses
                                                    AbstractButton {
                                                        id: chip
                                                        required property string modelData
                                                        readonly property bool chosen: personRow.selectedAddresses.includes(chip.modelData)
                                                        objectName: "addressChip"
                                                        implicitWidth: implicitContentWidth + 20
                                                        implicitHeight: 24
                                                        onClicked: root.mail.toggle(chip.modelData)
                                                        background: Rectangle {
                                                            radius: 7
                                                            color: chip.chosen ? Theme.alpha(Theme.primary, 0.22) : Theme.fill
                                                            border.width: 1
                                                            border.color: chip.chosen ? Theme.alpha(Theme.primary, 0.6) : Theme.hairline
                                                        }
                                                        contentItem: Text {
                                                            textFormat: Text.PlainText
                                                            text: chip.modelData
                                                            font: Theme.vtCaption
                                                            color: chip.chosen ? Theme.text : Theme.secondary
                                                            horizontalAlignment: Text.AlignHCenter
                                                            verticalAlignment: Text.AlignVCenter
                                                        }
                                                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                                                    }
                                                }
                                            }
                                        }
                                    }
                                    Hairline {
                                        width: parent.width
                                        visible: personRow.index < personRows.count - 1
                                    }
                                }
                            }
                        }
                    }
                }
            }

            FlowRow {
                Layout.fillWidth: true
                visible: root.ready && !root.mail.loading && root.mail.extras.length > 0
                spacing: 6
                Repeater {
                    model: root.ready ? root.mail.extras : []
                    Rectangle {
                        id: extra
                        required property string modelData
                        objectName: "addedChip"
                        implicitWidth: extraRow.implicitWidth + 20
                        implicitHeight: 24
                        width: implicitWidth
                        height: implicitHeight
                        radius: 12
                        color: Theme.alpha(Theme.primary, 0.22)
                        border.width: 1
                        border.color: Theme.alpha(Theme.primary, 0.45)
                        Row {
                            id: extraRow
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 6
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                textFormat: Text.PlainText
                                text: extra.modelData
                                font: Theme.vtCaption
                                color: Theme.text
                            }
                            AbstractButton {
                                objectName: "removeAdded"
                                anchors.verticalCenter: parent.verticalCenter
                                implicitWidth: 10
                                implicitHeight: 10
                                contentItem: SymbolImage { symbol: "xmark"; size: 8; color: Theme.secondary }
                                background: null
                                ToolTip.text: "Remove " + extra.modelData
                                ToolTip.visible: hovered
                                ToolTip.delay: 500
                                onClicked: root.mail.removeExtra(extra.modelData)
                            }
                        }
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                visible: root.ready && !root.mail.loading
                spacing: 8
                DialogLabel { text: "Add someone" }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    DialogField {
                        objectName: "addField"
                        Layout.fillWidth: true
                        placeholder: "name@company.com"
                        text: root.ready ? root.mail.draft : ""
                        onTextEdited: if (root.ready) root.mail.draft = text
                        onSubmit: if (root.ready) root.mail.add()
                    }
                    VeltoButton {
                        objectName: "addEmail"
                        symbol: "plus"
                        iconOnly: true
                        variant: ButtonLook.Secondary
                        size: ButtonLook.Medium
                        ToolTip.text: "Add email"
                        ToolTip.visible: hovered
                        ToolTip.delay: 500
                        onClicked: root.mail.add()
                    }
                }
            }

            // 4. Trouble.
            Text {
                objectName: "emailError"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                visible: text !== ""
                wrapMode: Text.Wrap
                text: root.ready ? root.mail.error : ""
                font: Theme.vtCaption
                color: Theme.text
            }

            // 5. Footer.
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Item { Layout.fillWidth: true }
                VeltoButton {
                    text: "Cancel"
                    variant: ButtonLook.Ghost
                    size: ButtonLook.Small
                    onClicked: root.close()
                }
                VeltoButton {
                    objectName: "sendSummary"
                    text: root.ready ? root.mail.sendLabel : "Send summary"
                    variant: ButtonLook.Primary
                    size: ButtonLook.Small
                    minWidth: 96
                    loading: root.ready && root.mail.sending
                    enabled: root.ready && root.mail.canSend
                    onClicked: root.mail.send()
                }
            }
        }
    }
}
