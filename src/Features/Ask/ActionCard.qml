pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Velto.Design

// An action an answer proposes: what it is, what it would send or change,
// and Confirm and Dismiss; then its progress and outcome.
Rectangle {
    id: root
    /// AskDesk::actionLook.
    property var look: ({})
    signal confirm()
    signal dismiss()
    signal openLink()

    /// The e-mail body shown whole; stays with its action's card.
    property bool full: false
    readonly property string status: look.status ?? "pending"
    readonly property string preview: look.preview ?? ""

    implicitWidth: 292
    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: Theme.fill
    border.width: 1
    border.color: status === "pending" ? Theme.alpha(Theme.primary, 0.35) : Theme.hairline

    Column {
        id: column
        x: 12
        y: 12
        width: root.width - 24
        spacing: 10

        Row {
            width: parent.width
            spacing: 10
            Rectangle {
                width: 24
                height: 24
                radius: 7
                color: Theme.primary
                SymbolImage {
                    anchors.centerIn: parent
                    symbol: "sparkles"
                    size: 11
                    color: "white"
                }
            }
            Column {
                width: parent.width - 34
                spacing: 3
                Text {
                    width: parent.width
                    textFormat: Text.PlainText
                    text: root.look.title ?? ""
                    font: Theme.font(13, Font.Medium)
                    color: Theme.text
                    wrapMode: Text.Wrap
                }
                Text {
                    visible: text !== ""
                    width: parent.width
                    textFormat: Text.PlainText
                    text: root.look.summary ?? ""
                    font: Theme.font(12)
                    color: Theme.secondary
                    wrapMode: Text.Wrap
                }
            }
        }

        // The e-mail: every recipient, the subject and the body.
        Rectangle {
            objectName: "emailPreview"
            visible: root.preview === "email"
            width: parent.width
            height: visible ? email.implicitHeight + 20 : 0
            radius: 9
            color: Qt.rgba(0, 0, 0, 0.2)
            Column {
                id: email
                x: 10
                y: 10
                width: parent.width - 20
                spacing: 4
                Repeater {
                    model: [root.look.to ?? "", root.look.cc ?? "", root.look.bcc ?? ""]
                    TextEdit {
                        required property string modelData
                        visible: modelData !== ""
                        width: email.width
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        text: modelData
                        font: Theme.font(12)
                        color: Theme.secondary
                        selectionColor: Theme.alpha(Theme.primary, 0.5)
                        wrapMode: TextEdit.Wrap
                    }
                }
                TextEdit {
                    visible: text !== ""
                    width: email.width
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    text: root.look.subject ?? ""
                    font: Theme.font(12, Font.DemiBold)
                    color: Theme.text
                    selectionColor: Theme.alpha(Theme.primary, 0.5)
                    wrapMode: TextEdit.Wrap
                }
                Item {
                    visible: (root.look.body ?? "") !== ""
                    width: email.width
                    height: visible ? body.y + bodyClip.height + more.height : 0
                    Item {
                        id: bodyClip
                        y: 2
                        width: parent.width
                        clip: true
                        height: root.full ? body.implicitHeight
                                          : Math.min(body.implicitHeight, body.lineHeightPx * 6)
                        TextEdit {
                            id: body
                            objectName: "emailBody"
                            readonly property real lineHeightPx: Math.ceil(fontMetrics.height)
                            width: parent.width
                            readOnly: true
                            selectByMouse: true
                            textFormat: TextEdit.PlainText
                            text: root.look.body ?? ""
                            font: Theme.font(12)
                            color: Theme.secondary
                            selectionColor: Theme.alpha(Theme.primary, 0.5)
                            wrapMode: TextEdit.Wrap
                            FontMetrics { id: fontMetrics; font: body.font }
                        }
                    }
                    VeltoButton {
                        id: more
                        objectName: "showFullEmail"
                        x: -10
                        y: bodyClip.y + bodyClip.height
                        text: root.full ? "Show less" : "Show full email"
                        variant: ButtonLook.Ghost
                        size: ButtonLook.Small
                        onClicked: root.full = !root.full
                    }
                }
            }
        }

        // The document edit: the replacement, or the text going in.
        Rectangle {
            objectName: "documentPreview"
            visible: root.preview === "document"
            width: parent.width
            height: visible ? documentText.implicitHeight + 20 : 0
            radius: 9
            color: Qt.rgba(0, 0, 0, 0.2)
            Text {
                id: documentText
                x: 10
                y: 10
                width: parent.width - 20
                textFormat: Text.PlainText
                text: root.look.document ?? ""
                font: Theme.font(12)
                color: Theme.secondary
                wrapMode: Text.Wrap
                maximumLineCount: 6
                elide: Text.ElideRight
            }
        }

        // Any other action: everything it would send, before it is confirmed.
        Rectangle {
            objectName: "payloadPreview"
            visible: root.preview === "payload"
            width: parent.width
            height: visible ? payloadText.implicitHeight + 20 : 0
            radius: 9
            color: Qt.rgba(0, 0, 0, 0.2)
            TextEdit {
                id: payloadText
                x: 10
                y: 10
                width: parent.width - 20
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                text: root.look.payloadText ?? ""
                font: Theme.font(11, Font.Normal, true)
                color: Theme.secondary
                selectionColor: Theme.alpha(Theme.primary, 0.5)
                wrapMode: TextEdit.WrapAnywhere
            }
        }

        // The status line.
        Row {
            visible: root.status === "pending"
            spacing: 6
            VeltoButton {
                objectName: "confirmAction"
                text: "Confirm"
                variant: ButtonLook.Secondary
                size: ButtonLook.Small
                onClicked: root.confirm()
            }
            VeltoButton {
                objectName: "dismissAction"
                text: "Dismiss"
                variant: ButtonLook.Ghost
                size: ButtonLook.Small
                onClicked: root.dismiss()
            }
        }
        Row {
            visible: root.status === "running"
            height: 28
            spacing: 8
            Spinner {
                anchors.verticalCenter: parent.verticalCenter
                size: 12
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: "Working on it"
                font: Theme.vtCaption
                color: Theme.secondary
            }
        }
        Item {
            visible: root.status === "done"
            width: parent.width
            height: visible ? Math.max(doneMark.implicitHeight, openButton.implicitHeight) : 0
            DoneMark {
                id: doneMark
                anchors.verticalCenter: parent.verticalCenter
                text: root.look.doneText ?? "Done"
            }
            VeltoButton {
                id: openButton
                objectName: "openActionLink"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: root.look.canOpen ?? false
                text: "Open"
                variant: ButtonLook.Ghost
                size: ButtonLook.Small
                onClicked: root.openLink()
            }
        }
        Row {
            visible: root.status === "failed"
            width: parent.width
            spacing: 6
            SymbolImage {
                symbol: "exclamationmark.triangle"
                size: 11
                color: Theme.text
            }
            Text {
                width: parent.width - 17
                textFormat: Text.PlainText
                text: root.look.failure ?? ""
                font: Theme.font(12)
                color: Theme.text
                wrapMode: Text.Wrap
            }
        }
    }
}
