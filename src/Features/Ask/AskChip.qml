import QtQuick
import QtQuick.Controls.Basic
import Velto.Design

// One attached file: its state, name, size when ready, and a remove button.
Rectangle {
    id: root
    required property string uploadId
    required property string name
    /// "uploading", "ready" or "failed".
    required property string uploadState
    /// The file's size once it is ready, else empty.
    required property string size
    required property string tooltip
    required property string removeTip
    signal remove()

    readonly property bool failed: uploadState === "failed"
    implicitWidth: row.implicitWidth + 18
    implicitHeight: 26
    radius: 13
    color: failed ? Qt.rgba(1, 1, 1, 0.12) : Theme.fill
    border.color: failed ? Qt.rgba(1, 1, 1, 0.3) : Theme.hairline
    border.width: 1

    HoverHandler { id: hover }
    ToolTip.text: root.tooltip
    ToolTip.visible: hover.hovered && !removeButton.hovered
    ToolTip.delay: 500

    Row {
        id: row
        x: 9
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Spinner {
            visible: root.uploadState === "uploading"
            anchors.verticalCenter: parent.verticalCenter
            size: 11
        }
        SymbolImage {
            visible: root.uploadState !== "uploading"
            anchors.verticalCenter: parent.verticalCenter
            symbol: root.failed ? "exclamationmark.circle" : "doc.text"
            size: 11
            color: root.failed ? Theme.text : Theme.secondary
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, 200)
            text: root.name
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            font: Theme.font(11.5, Font.Medium)
            color: Theme.alpha(Theme.text, 0.9)
        }
        Text {
            textFormat: Text.PlainText
            visible: text !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: root.size
            font: Theme.font(11.5, Font.Medium)
            color: Theme.tertiary
        }
        AbstractButton {
            id: removeButton
            objectName: "chipRemove"
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            hoverEnabled: true
            Accessible.name: root.removeTip
            contentItem: SymbolImage { symbol: "xmark"; size: 8.5; color: Theme.tertiary }
            background: null
            onClicked: root.remove()
            ToolTip.text: root.removeTip
            ToolTip.visible: hovered
            ToolTip.delay: 500
        }
    }
}
