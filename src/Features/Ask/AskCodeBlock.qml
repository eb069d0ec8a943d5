import QtQuick
import QtQuick.Controls.Basic
import Velto.Design
import Velto.Ask

// A fenced code block: its language, a Copy button and the code as written.
Rectangle {
    id: root
    property var kit: null
    property string language: "code"
    property string code: ""
    readonly property alias copied: feedback.copied

    implicitHeight: column.implicitHeight
    radius: 10
    color: Qt.rgba(0, 0, 0, 0.28)
    border.color: Theme.hairline
    border.width: 1
    clip: true

    AskCopyFeedback { id: feedback; kit: root.kit }

    Column {
        id: column
        width: parent.width
        Item {
            width: parent.width
            height: 32
            Text {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                text: root.language
                textFormat: Text.PlainText
                font: Theme.vtCaption
                color: Theme.tertiary
            }
            VeltoButton {
                objectName: "codeCopy"
                anchors.right: parent.right
                anchors.rightMargin: 2
                anchors.verticalCenter: parent.verticalCenter
                text: feedback.copied ? "Copied" : "Copy"
                variant: ButtonLook.Ghost
                size: ButtonLook.Small
                onClicked: feedback.copy(root.code)
            }
        }
        Hairline { width: parent.width }
        Flickable {
            width: parent.width
            height: codeText.implicitHeight + 24
            contentWidth: codeText.implicitWidth + 24
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            TextEdit {
                id: codeText
                x: 12
                y: 12
                text: root.code
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.NoWrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                font: Theme.font(12, Font.Normal, true)
                color: Theme.alpha(Theme.text, 0.9)
                selectionColor: Theme.alpha(Theme.primary, 0.45)
            }
        }
    }
}
