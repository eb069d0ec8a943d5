pragma ComponentBehavior: Bound
import QtQuick
import Velto.Design
import Velto.Dictation.Page

// The user's dictionary words: the first ten as chips, and the way to edit
// them in Settings.
DictationRailCard {
    id: root
    property DictationPageHost host: null
    readonly property var chips: host ? host.chips : []
    title: "Words Velto knows"
    detail: host ? host.wordsDetail : ""

    Column {
        width: parent ? parent.width : 0
        spacing: 12
        Text {
            visible: root.chips.length === 0
            width: parent.width
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: "Add names and jargon so they come out spelled right."
            font: Theme.vtCaption
            color: Theme.tertiary
        }
        FlowRow {
            visible: root.chips.length > 0
            width: parent.width
            spacing: 6
            Repeater {
                model: root.chips
                delegate: Rectangle {
                    id: chip
                    required property string modelData
                    implicitWidth: chipText.implicitWidth + 20
                    implicitHeight: 24
                    radius: 12
                    color: Theme.fill
                    border.width: 1
                    border.color: Theme.hairline
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: chip.modelData
                        font: Theme.font(12, Font.Medium)
                        color: Theme.alpha(Theme.text, 0.9)
                    }
                }
            }
            Text {
                visible: root.host ? root.host.moreChips !== "" : false
                height: 24
                verticalAlignment: Text.AlignVCenter
                textFormat: Text.PlainText
                text: root.host ? root.host.moreChips : ""
                font: Theme.font(12, Font.Medium)
                color: Theme.tertiary
            }
        }
        VeltoButton {
            objectName: "dictationWordsButton"
            variant: ButtonLook.Secondary
            size: ButtonLook.Small
            text: root.host ? root.host.wordsButton : ""
            onClicked: if (root.host) root.host.openSettings()
        }
    }
}
