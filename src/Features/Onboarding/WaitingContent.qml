import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.Onboarding

// While the browser signs in, over plain values: what to do there, the
// page again, or giving up. When no browser could open the page, its
// address is shown to copy. Neither button is the default.
Item {
    id: root
    property string title: ""
    property string subtitle: ""
    /// Why the address shows, and the address; empty while a browser opened it.
    property string line: ""
    property string address: ""
    property bool addressCopied: false
    property string error: ""
    signal reopen()
    signal cancel()
    signal copyAddress()

    objectName: "waitingContent"
    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(460, root.width - 80)
        spacing: 30
        // Turns while a browser has the page; still while the address waits to be opened by hand.
        GlowingMark { Layout.alignment: Qt.AlignHCenter; size: 56; spinning: root.address === "" }
        StepTitle {
            Layout.fillWidth: true
            title: root.title
            subtitle: root.subtitle
        }
        ColumnLayout {
            visible: root.address !== ""
            Layout.fillWidth: true
            spacing: 10
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: root.line
                font: Theme.vtBody
                color: Theme.secondary
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: addressRow.implicitHeight + 16
                radius: 10
                color: Theme.fill
                border.color: Theme.hairline
                RowLayout {
                    id: addressRow
                    anchors.fill: parent
                    anchors.margins: 8
                    anchors.leftMargin: 12
                    spacing: 8
                    TextEdit {
                        objectName: "signInAddress"
                        Layout.fillWidth: true
                        text: root.address
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.WrapAnywhere
                        textFormat: TextEdit.PlainText
                        font: Theme.vtMono
                        color: Theme.text
                        selectionColor: Theme.alpha(Theme.primary, 0.5)
                    }
                    VeltoButton {
                        objectName: "copySignInAddress"
                        Layout.alignment: Qt.AlignVCenter
                        variant: ButtonLook.Secondary
                        size: ButtonLook.Small
                        text: root.addressCopied ? "Copied" : "Copy"
                        onClicked: root.copyAddress()
                    }
                }
            }
        }
        Text {
            textFormat: Text.PlainText
            visible: root.error !== ""
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.error
            font: Theme.vtCaption
            color: Theme.primary
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 12
            VeltoButton {
                objectName: "reopenSignIn"
                Layout.alignment: Qt.AlignHCenter
                variant: ButtonLook.Secondary
                size: ButtonLook.Medium
                text: "Open the page again"
                onClicked: root.reopen()
            }
            VeltoButton {
                objectName: "cancelSignIn"
                Layout.alignment: Qt.AlignHCenter
                variant: ButtonLook.Ghost
                size: ButtonLook.Small
                text: "Cancel"
                onClicked: root.cancel()
            }
        }
    }
}
