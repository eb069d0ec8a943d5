import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velto.Ask
import Velto.Design
import Velto.ThinkingOrbs

// One answer Spotter put up on its own (or an offer the user opened): the
// title with "Used it" and the close button, the question that set it off,
// the answer as it comes in, then the follow-up pairs once they are there.
// What shows is the look's; the card only draws it.
Rectangle {
    id: root
    /// The card's look: {id, title, question, answer (0 working, 1 text,
    /// 2 failed), text, live, usedIt, pairs}.
    required property var look
    /// What the answer text reveals itself by.
    property var kit: null
    property string workingText: ""
    property string usedItHelp: ""
    signal use()
    signal dismiss()

    readonly property int answerKind: look ? look.answer : 0
    readonly property var pairs: look ? look.pairs : []

    implicitHeight: column.implicitHeight + 24
    implicitWidth: 300
    radius: 12
    color: Theme.fill
    border.width: 1
    border.color: Theme.alpha(Theme.primary, 0.35)

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            ProactiveSpark { on: true; Layout.alignment: Qt.AlignVCenter }
            Text {
                objectName: "proactiveCardTitle"
                textFormat: Text.PlainText
                text: root.look ? root.look.title : ""
                font: Theme.vtLabel
                color: Theme.text
                maximumLineCount: 1
                elide: Text.ElideRight
                Layout.fillWidth: true
                Layout.rightMargin: 8
            }
            VeltoButton {
                objectName: "proactiveCardUsed"
                visible: root.look ? root.look.usedIt : false
                text: "Used it"
                variant: ButtonLook.Secondary
                size: ButtonLook.Small
                minWidth: 64
                focusPolicy: Qt.NoFocus
                ToolTip.text: root.usedItHelp
                ToolTip.visible: hovered
                ToolTip.delay: 500
                onClicked: root.use()
            }
            VeltoButton {
                objectName: "proactiveCardDismiss"
                symbol: "xmark"
                symbolSize: 9
                iconOnly: true
                variant: ButtonLook.Ghost
                size: ButtonLook.Small
                focusPolicy: Qt.NoFocus
                ToolTip.text: "Dismiss"
                ToolTip.visible: hovered
                ToolTip.delay: 500
                onClicked: root.dismiss()
            }
        }

        // The exchange: the question (when there was one) and the answer.
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            ProactiveRow {
                visible: root.look ? root.look.question !== "" : false
                Layout.fillWidth: true
                label: "Question"
                contentFont: Theme.vtBody
                // Three lines at most; a long question gives way at its
                // beginning, so its last words stay.
                TextMetrics {
                    id: questionTail
                    font: Theme.vtBody
                    text: root.look ? root.look.question : ""
                    elide: Text.ElideLeft
                    elideWidth: Math.max(3 * questionText.width - 48, 0)
                }
                Text {
                    id: questionText
                    objectName: "proactiveCardQuestion"
                    textFormat: Text.PlainText
                    text: questionTail.elidedText
                    font: Theme.vtBody
                    color: Theme.secondary
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
            ProactiveRow {
                Layout.fillWidth: true
                label: "Answer"
                contentFont: root.answerKind === 0 ? Theme.vtCaption : Theme.vtBody
                RowLayout {
                    objectName: "proactiveCardWorking"
                    visible: root.answerKind === 0
                    spacing: 8
                    Layout.fillWidth: true
                    ThinkingOrb {
                        Layout.preferredWidth: 20
                        Layout.preferredHeight: 20
                        orbState: OrbCanvas.Working
                        orbSize: OrbCanvas.Px20
                        theme: OrbCanvas.Dark
                        tint: Theme.primary
                        speed: 1
                        paused: !visible
                        reduceMotion: Theme.reduceMotion
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: root.workingText
                        font: Theme.vtCaption
                        color: Theme.tertiary
                        Layout.fillWidth: true
                    }
                }
                AskAnswerText {
                    objectName: "proactiveCardAnswer"
                    visible: root.answerKind === 1
                    Layout.fillWidth: true
                    kit: root.kit
                    text: root.answerKind === 1 && root.look ? root.look.text : ""
                    live: root.answerKind === 1 && root.look ? root.look.live : false
                }
                Text {
                    objectName: "proactiveCardFailure"
                    visible: root.answerKind === 2
                    textFormat: Text.PlainText
                    text: root.answerKind === 2 && root.look ? root.look.text : ""
                    font: Theme.vtBody
                    color: Theme.secondary
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }

        // What may come next, once the pairs are there.
        ColumnLayout {
            objectName: "proactiveCardPairs"
            visible: root.pairs.length > 0
            Layout.fillWidth: true
            spacing: 8
            Hairline {}
            Repeater {
                model: root.pairs
                delegate: ColumnLayout {
                    id: pair
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 4
                    ProactiveRow {
                        Layout.fillWidth: true
                        label: "Next question"
                        Text {
                            textFormat: Text.PlainText
                            text: pair.modelData.theyMightSay
                            font.family: Theme.vtCaption.family
                            font.pointSize: Theme.vtCaption.pointSize
                            font.weight: Theme.vtCaption.weight
                            font.italic: true
                            color: Theme.tertiary
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                    ProactiveRow {
                        Layout.fillWidth: true
                        label: "Answer"
                        TextEdit {
                            textFormat: TextEdit.PlainText
                            text: pair.modelData.youCouldSay
                            readOnly: true
                            selectByMouse: true
                            font: Theme.vtCaption
                            color: Theme.secondary
                            selectionColor: Theme.primary
                            wrapMode: TextEdit.Wrap
                            Layout.fillWidth: true
                        }
                    }
                }
            }
        }
    }
}
