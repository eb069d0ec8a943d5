import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velto.Design

// One earlier send of the note: its status mark, what and where over its
// status and time, and "Open" when it links to a web page.
Rectangle {
    id: root
    property string receiptId: ""
    /// "sent", "failed" or "busy".
    property string mark: ""
    property string title: ""
    property string line: ""
    /// It links to a web page.
    property bool openable: false
    signal openAsked(string id)

    implicitHeight: content.implicitHeight + 24
    radius: 12
    color: "transparent"
    border.width: 1
    border.color: Theme.hairline

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 10
        Item {
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
            SymbolImage {
                anchors.centerIn: parent
                visible: root.mark === "sent" || root.mark === "failed"
                symbol: root.mark === "sent" ? "checkmark.circle.fill" : "xmark.circle"
                size: 16
                color: root.mark === "sent" ? Theme.primary : Theme.secondary
            }
            Spinner {
                objectName: "receiptSpinner"
                anchors.centerIn: parent
                visible: root.mark === "busy"
                size: 14
                color: Theme.secondary
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: root.title
                font: Theme.vtLabel
                color: Theme.text
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: root.line
                font: Theme.vtCaption
                color: Theme.tertiary
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: 2
            }
        }
        Item { Layout.preferredWidth: 8 }
        VeltoButton {
            objectName: "openReceipt"
            visible: root.openable
            symbol: "arrow.up.right"
            iconOnly: true
            variant: ButtonLook.Ghost
            size: ButtonLook.Small
            ToolTip.text: "Open"
            ToolTip.visible: hovered
            ToolTip.delay: 500
            onClicked: root.openAsked(root.receiptId)
        }
    }
}
