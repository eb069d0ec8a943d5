import QtQuick
import Velto.Design
import Velto.Dictation.Keys
import Velto.Dictation.SettingsPane

// The dictation key: its cap, "Hold to talk" (or the picker's prompt while
// it listens) with the line under it, and "Change" or "Cancel".
Item {
    id: root
    property DictationPane pane: null

    width: parent ? parent.width : 0
    implicitHeight: Math.max(44, Math.max(cap.implicitHeight, texts.implicitHeight) + 20)
    height: implicitHeight

    GlassKey {
        id: cap
        objectName: "keyCap"
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        keyName: root.pane ? root.pane.keyName : ""
        legendText: root.pane ? root.pane.keyLegend : ""
        recording: root.pane ? root.pane.recording : false
        compact: true
    }
    Column {
        id: texts
        anchors.left: cap.right
        anchors.leftMargin: 12
        anchors.right: button.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            objectName: "keyTitle"
            width: parent.width
            textFormat: Text.PlainText
            text: root.pane ? root.pane.keyTitle : ""
            font: Theme.vtLabel
            color: Theme.text
        }
        Text {
            objectName: "keyNote"
            visible: text !== ""
            width: parent.width
            textFormat: Text.PlainText
            text: root.pane ? root.pane.keyNote : ""
            font: Theme.vtCaption
            color: Theme.tertiary
            wrapMode: Text.Wrap
        }
    }
    VeltoButton {
        id: button
        objectName: "keyButton"
        visible: text !== ""
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        text: root.pane ? root.pane.keyButton : ""
        variant: ButtonLook.Secondary
        size: ButtonLook.Small
        minWidth: 76
        onClicked: root.pane.keyButtonClicked()
    }
}
