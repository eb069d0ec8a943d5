pragma ComponentBehavior: Bound
import QtQuick
import Velto.Design
import Velto.App

// The question quitting asks while a recording runs, over the main window
// as the app's own dialog: Escape, the scrim and the last button keep
// recording; Return and the first button stop and save.
DialogCard {
    id: root
    /// The question; the card shows while it is asking.
    property QuitQuestion question: null
    readonly property var answers: root.question ? root.question.buttons : []

    objectName: "quitQuestion"
    visible: root.question !== null && root.question.asking
    enabled: visible
    cardWidth: 400
    escapes: true
    returns: true
    onClose: if (root.question) root.question.answer(root.answers.length - 1)
    onReturnPressed: if (root.question) root.question.answer(0)

    Column {
        width: root.cardWidth - 44
        spacing: 8

        Text {
            objectName: "quitQuestionTitle"
            textFormat: Text.PlainText
            width: parent.width
            text: root.question ? root.question.title : ""
            font: Theme.vtHeading
            color: Theme.text
            wrapMode: Text.Wrap
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: root.question ? root.question.line : ""
            font: Theme.vtBody
            color: Theme.secondary
            wrapMode: Text.Wrap
        }
        Item {
            width: parent.width
            height: buttons.height + 12
            Row {
                id: buttons
                y: 12
                anchors.right: parent.right
                spacing: 8
                // The first answer sits rightmost, as the confirming button
                // of every dialog of the app does.
                Repeater {
                    model: root.answers.length
                    VeltoButton {
                        required property int index
                        readonly property int answer: root.answers.length - 1 - index
                        objectName: "quitAnswer" + answer
                        text: root.answers[answer]
                        variant: answer === 0 ? ButtonLook.Primary : ButtonLook.Ghost
                        size: ButtonLook.Small
                        onClicked: if (root.question) root.question.answer(answer)
                    }
                }
            }
        }
    }
}
