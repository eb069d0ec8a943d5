import QtQuick
import Velto.Design

// A note banner: a heading, a line under it, and a row of buttons. The
// degraded note's banner has "Try again" and "Read the transcript"; the
// empty note's has none.
Item {
    id: root
    property string title: ""
    property string line: ""
    /// Whether the banner offers its two buttons.
    property bool buttons: false
    property bool retrying: false
    signal retry()
    signal readTranscript()

    implicitHeight: column.implicitHeight + 8

    Column {
        id: column
        y: 4
        width: root.width
        spacing: 12
        Column {
            width: parent.width
            spacing: 4
            Text {
                width: parent.width
                text: root.title
                textFormat: Text.PlainText
                font: Theme.vtHeading
                color: Theme.text
                wrapMode: Text.Wrap
            }
            Text {
                width: parent.width
                text: root.line
                textFormat: Text.PlainText
                font: Theme.vtBody
                color: Theme.secondary
                wrapMode: Text.Wrap
            }
        }
        Row {
            visible: root.buttons
            spacing: 8
            VeltoButton {
                objectName: "bannerRetry"
                text: "Try again"
                variant: ButtonLook.Secondary
                size: ButtonLook.Small
                loading: root.retrying
                onClicked: root.retry()
            }
            VeltoButton {
                objectName: "bannerTranscript"
                text: "Read the transcript"
                variant: ButtonLook.Ghost
                size: ButtonLook.Small
                onClicked: root.readTranscript()
            }
        }
    }
}
