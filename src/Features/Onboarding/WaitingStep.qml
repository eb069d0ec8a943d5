import QtQuick
import QtQuick.Layouts
import Velto.Design

// While the browser signs in: what to do, the address when no browser opened.
Item {
    id: root
    property string line: ""
    property string error: ""
    property string signInAddress: ""
    property bool addressCopied: false
    signal copyAddress()
    signal reopen()
    signal cancel()

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(420, root.width - 64)
        spacing: 16
        GlowingMark { Layout.alignment: Qt.AlignHCenter; size: 52 }
        StepTitle { Layout.fillWidth: true; title: "Welcome to Velto"; subtitle: root.line }
        Rectangle {
            visible: root.signInAddress !== ""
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
                    text: root.signInAddress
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
        Text {
            textFormat: Text.PlainText
            visible: root.error !== ""
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.error
            font: Theme.vtBody
            color: Theme.secondary
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 10
            VeltoButton {
                objectName: "reopenSignIn"
                variant: ButtonLook.Secondary
                text: "Open the page again"
                onClicked: root.reopen()
            }
            VeltoButton {
                objectName: "onboardingPrimary"
                variant: ButtonLook.Ghost
                text: "Cancel"
                onClicked: root.cancel()
            }
        }
    }
}
