pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.NoteSharing

// The share dialog: invite by e-mail, the note's link with its copy and
// include switches, the people with access, and the footer. Everything it
// shows comes from `share`; every click goes back to it.
Item {
    id: root
    /// The dialog's state; none draws an empty card.
    property NoteShareDialogState share: null
    signal close()

    readonly property bool ready: root.share !== null

    // The question drawn: the open one, kept while it fades out. Its action
    // names the question, which has closed by the time it runs.
    property var drawnAsk: null
    readonly property var openQuestion: ready && share.asking ? share.question : null
    readonly property int questionId: openQuestion ? openQuestion.id : 0
    onQuestionIdChanged: {
        if (questionId === 0)
            return
        const id = questionId
        drawnAsk = Object.assign({}, share.question, {action: () => root.share.confirmQuestion(id)})
    }

    DialogCard {
        objectName: "shareCard"
        anchors.fill: parent
        cardWidth: 500
        escapes: root.ready && root.share.escapes
        onClose: root.close()

        ColumnLayout {
            width: 456
            spacing: 16

            // 1. Heading.
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                Text {
                    textFormat: Text.PlainText
                    text: "Share note"
                    font: Theme.vtHeading
                    color: Theme.text
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "Invite people by email, or turn on a link anyone can view. Both are read-only and show the summary, tasks, and decisions. The transcript is never shared."
                    font: Theme.vtBody
                    color: Theme.secondary
                }
            }

            // 2. Invite.
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                DialogLabel { text: "Invite people by email" }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    DialogField {
                        id: emailField
                        objectName: "emailField"
                        Layout.fillWidth: true
                        placeholder: "name@company.com"
                        text: root.ready ? root.share.email : ""
                        onTextEdited: if (root.ready) root.share.email = text
                        onSubmit: if (root.ready) root.share.send()
                    }
                    MenuPill {
                        pillWidth: 96
                        value: "viewer"
                        options: [{id: "viewer", label: "Viewer"}]
                    }
                    VeltoButton {
                        objectName: "sendInvite"
                        text: "Send"
                        variant: ButtonLook.Secondary
                        size: ButtonLook.Medium
                        minWidth: 68
                        loading: root.ready && root.share.sending
                        enabled: root.ready && root.share.canSend
                        onClicked: root.share.send()
                    }
                }
            }

            // 3. The link.
            Rectangle {
                objectName: "linkCard"
                Layout.fillWidth: true
                implicitHeight: linkColumn.implicitHeight + 28
                radius: 12
                color: "transparent"
                border.width: 1
                border.color: Theme.hairline
                clip: true
                Behavior on implicitHeight {
                    enabled: !Theme.reduceMotion
                    NumberAnimation { duration: 180; easing.type: Easing.OutBack; easing.overshoot: 0.6 }
                }

                ColumnLayout {
                    id: linkColumn
                    x: 14
                    y: 14
                    width: parent.width - 28
                    spacing: 10

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        SymbolImage {
                            symbol: "link"
                            size: 16
                            color: Theme.secondary
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                textFormat: Text.PlainText
                                text: "Anyone with the link"
                                font: Theme.vtLabel
                                color: Theme.text
                            }
                            Text {
                                textFormat: Text.PlainText
                                objectName: "linkSubtitle"
                                Layout.fillWidth: true
                                text: root.ready ? root.share.linkSubtitle : ""
                                font: Theme.vtCaption
                                color: Theme.tertiary
                                wrapMode: Text.Wrap
                            }
                        }
                        ShareSwitch {
                            objectName: "linkSwitch"
                            label: "Anyone with the link"
                            checked: root.ready && root.share.linkOn
                            enabled: root.ready && root.share.linkEnabled
                            onFlipped: on => root.share.toggleLink(on)
                        }
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        visible: root.ready && root.share.linkOn
                        spacing: 8
                        TextEdit {
                            objectName: "linkAddress"
                            Layout.fillWidth: true
                            // The address takes what the button leaves, never
                            // its own length: a long one is cut at the edge.
                            Layout.preferredWidth: 0
                            Layout.minimumWidth: 0
                            textFormat: TextEdit.PlainText
                            readOnly: true
                            selectByMouse: true
                            text: root.ready ? root.share.address : ""
                            font: Theme.vtMono
                            color: Theme.secondary
                            selectionColor: Theme.alpha(Theme.primary, 0.6)
                            clip: true
                            wrapMode: TextEdit.NoWrap
                        }
                        VeltoButton {
                            objectName: "copyLink"
                            text: root.ready && root.share.copied ? "Copied" : "Copy link"
                            symbol: root.ready && root.share.copied ? "checkmark" : "doc.on.doc"
                            variant: ButtonLook.Secondary
                            size: ButtonLook.Small
                            minWidth: 96
                            onClicked: root.share.copyLink()
                        }
                    }
                    Hairline {
                        Layout.fillWidth: true
                        visible: root.ready && root.share.linkOn
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        visible: root.ready && root.share.linkOn
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: root.ready ? root.share.includeLabel : ""
                            font: Theme.vtCaption
                            color: Theme.secondary
                        }
                        ShareSwitch {
                            objectName: "includeSwitch"
                            small: true
                            label: root.ready ? root.share.includeLabel : ""
                            checked: root.ready && root.share.audioOn
                            enabled: root.ready && root.share.includeEnabled
                            onFlipped: on => root.share.setAudio(on)
                        }
                    }
                }
            }

            // 4. People.
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                DialogLabel { text: "People with access" }
                Flickable {
                    objectName: "peopleList"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(people.implicitHeight, 190)
                    contentHeight: people.implicitHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    Column {
                        id: people
                        width: parent.width
                        spacing: 10
                        Repeater {
                            model: root.ready ? root.share.rows : null
                            SharePersonRow {
                                required key
                                required initials
                                required lit
                                required name
                                required line
                                required role
                                required removable
                                required tip
                                width: people.width
                                onRemoveAsked: key => root.share.askRemove(key)
                            }
                        }
                    }
                }
            }

            // 5. Footer.
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Text {
                    textFormat: Text.PlainText
                    objectName: "footerMessage"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: root.ready ? root.share.message : ""
                    font: Theme.vtCaption
                    color: Theme.secondary
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Rectangle {
                    visible: !root.ready || root.share.message === ""
                    width: 5
                    height: 5
                    radius: 2.5
                    color: root.ready && root.share.linkOn ? Theme.primary : Theme.tertiary
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "footerStatus"
                    Layout.fillWidth: true
                    visible: !root.ready || root.share.message === ""
                    text: root.ready ? root.share.linkStatus : "Link access is off"
                    font: Theme.vtCaption
                    color: Theme.tertiary
                }
                VeltoButton {
                    objectName: "shareDone"
                    text: "Done"
                    variant: ButtonLook.Secondary
                    size: ButtonLook.Small
                    onClicked: root.close()
                }
            }
        }
    }

    ConfirmDialog {
        objectName: "shareQuestion"
        anchors.fill: parent
        property real shown: root.ready && root.share.asking ? 1 : 0
        Behavior on shown { enabled: !Theme.reduceMotion; NumberAnimation { duration: 180; easing: Theme.easeOut } }
        // Gone at once when answered, so Escape reaches the card again.
        visible: root.ready && root.share.asking
        opacity: shown
        enabled: root.ready && root.share.asking
        escapes: enabled
        ask: root.drawnAsk
        onClose: if (root.ready) root.share.dismissQuestion()
    }
}
