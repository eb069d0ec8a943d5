pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Velto.Design
import Velto.NotesPage

// What stands under the header until the note is ready: fetching, the load
// error with "Try again", the processing state with its ladder, or the
// failed state with its remedies.
Item {
    id: root
    /// The page drawn; a blank one until the view gives its own.
    property NoteDetailPage page: NoteDetailPage {}
    implicitHeight: body.implicitHeight + 40

    Column {
        id: body
        y: 28
        width: parent.width
        spacing: 14

        Text {
            objectName: "fetching"
            visible: root.page.content === "fetching"
            text: "Fetching the note"
            font: Theme.vtBody
            color: Theme.secondary
        }

        Column {
            objectName: "loadError"
            visible: root.page.content === "loadError"
            width: parent.width
            spacing: 10
            Text {
                width: parent.width
                text: root.page.progress.loadError
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.vtBody
                color: Theme.secondary
            }
            VeltoButton {
                objectName: "retryLoad"
                text: "Try again"
                variant: ButtonLook.Secondary
                size: ButtonLook.Small
                onClicked: root.page.progress.retryLoad()
            }
        }

        Column {
            objectName: "processing"
            visible: root.page.content === "processing"
            width: parent.width
            spacing: 16
            Spinner { size: 32 }
            Column {
                width: parent.width
                spacing: 4
                Text {
                    textFormat: Text.PlainText
                    text: root.page.progress.processingTitle
                    font: Theme.vtHeading
                    color: Theme.text
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: root.page.progress.processingLine
                    wrapMode: Text.Wrap
                    font: Theme.vtBody
                    color: Theme.secondary
                }
            }
            Row {
                objectName: "ladder"
                spacing: 10
                Repeater {
                    model: root.page.progress.ladderLabels
                    Row {
                        id: step
                        required property string modelData
                        required property int index
                        spacing: 10
                        Text {
                            textFormat: Text.PlainText
                            text: step.modelData
                            font.pixelSize: 12
                            font.weight: step.index <= root.page.progress.ladderStep ? Font.DemiBold : Font.Normal
                            color: step.index <= root.page.progress.ladderStep ? Theme.text : Theme.tertiary
                        }
                        Rectangle {
                            visible: step.index < 3
                            anchors.verticalCenter: parent.verticalCenter
                            width: 3; height: 3; radius: 1.5
                            color: Theme.tertiary
                        }
                    }
                }
            }
        }

        Column {
            objectName: "failed"
            visible: root.page.content === "failed"
            width: parent.width
            spacing: 14
            Column {
                width: parent.width
                spacing: 4
                Text {
                    text: root.page.progress.failedTitle
                    textFormat: Text.PlainText
                    font: Theme.vtHeading
                    color: Theme.text
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: root.page.progress.failedLine
                    wrapMode: Text.Wrap
                    font: Theme.vtBody
                    color: Theme.secondary
                }
            }
            Row {
                spacing: 8
                Repeater {
                    model: root.page.progress.failedButtons
                    VeltoButton {
                        id: failedButton
                        required property string key
                        required property string title
                        required property bool ghost
                        objectName: "failed_" + failedButton.key
                        text: failedButton.title
                        variant: failedButton.ghost ? ButtonLook.Ghost : ButtonLook.Secondary
                        size: ButtonLook.Small
                        loading: failedButton.key === "retry" && root.page.progress.retrying
                        onClicked: root.page.progress.failedAction(failedButton.key)
                    }
                }
            }
        }
    }
}
