import QtQuick
import QtQuick.Controls.Basic
import Velto.Design
import Velto.Ask

// Its components reach the view's ids from a Loader; Qt 6.4 refuses to load
// bound components through a Loader, so they stay unbound and the linter
// is told their outer ids resolve.
// qmllint disable unqualified

// Velto's answer: the mark, "Velto" and the time, then the body its state
// calls for, the receipt of steps and the hover toolbar.
Item {
    id: root
    property var kit: null
    property var look: ({})
    property int focusNumber: -1
    property bool showsSources: true
    signal cite(int number)
    signal again()
    signal showSources()

    implicitHeight: Math.max(24, column.implicitHeight)
    readonly property bool hovering: hover.hovered
    readonly property string body: look.body ?? "activity"
    // Once made, the toolbar stays (its Copied feedback with it).
    property bool toolbarWanted: false
    readonly property bool latest: look.askAgain ?? false
    onHoveringChanged: if (hovering) toolbarWanted = true
    onLatestChanged: if (latest) toolbarWanted = true
    Component.onCompleted: if (latest) toolbarWanted = true

    HoverHandler { id: hover }
    AskCopyFeedback { id: feedback; kit: root.kit }

    Item {
        width: 24
        height: 24
        VeltoMark {
            anchors.centerIn: parent
            size: 22
            color: Theme.text
            spinning: root.look.spinning ?? false
        }
    }
    Column {
        id: column
        x: 36
        width: root.width - 36
        spacing: 10
        Row {
            spacing: 8
            Text { id: name; text: "Velto"; font: Theme.font(13, Font.DemiBold); color: Theme.text }
            Text {
                textFormat: Text.PlainText
                anchors.baseline: name.baseline
                text: root.look.answerTime ?? ""
                font: Theme.vtCaption
                color: Theme.tertiary
            }
        }
        // The activity pill and the failure row are made only for the body
        // that shows them: a saved conversation's answers never need either.
        Loader {
            visible: root.body === "activity"
            active: visible
            sourceComponent: AskActivity {
                objectName: "activity"
                kit: root.kit
                label: root.look.activity ?? ""
            }
        }
        Column {
            visible: root.body === "text"
            width: parent.width
            spacing: 8
            AskAnswerText {
                objectName: "answerText"
                width: parent.width
                kit: root.kit
                text: root.body === "text" ? (root.look.text ?? "") : ""
                live: root.look.live ?? false
                known: root.look.known ?? []
                focusNumber: root.focusNumber
                onCite: n => root.cite(n)
            }
            Text {
                textFormat: Text.PlainText
                objectName: "caption"
                visible: text !== ""
                text: root.look.caption ?? ""
                font: Theme.vtCaption
                color: Theme.tertiary
            }
        }
        Loader {
            visible: root.body === "failure"
            active: visible
            width: parent.width
            sourceComponent: Row {
                width: parent ? parent.width : 0
                spacing: 8
                Text {
                    objectName: "failure"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width - (tryAgain.visible ? tryAgain.width + 8 : 0))
                    text: root.look.failure ?? ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.font(13)
                    color: Theme.secondary
                }
                VeltoButton {
                    id: tryAgain
                    objectName: "tryAgain"
                    visible: root.look.tryAgain ?? false
                    text: "Try again"
                    variant: ButtonLook.Ghost
                    size: ButtonLook.Small
                    onClicked: root.again()
                }
            }
        }
        AskReceipt {
            objectName: "receipt"
            visible: root.look.receipt ?? false
            width: parent.width
            header: root.look.receiptHeader ?? ""
            steps: root.look.steps ?? []
        }
        // The hover toolbar: the latest answer's is made at once, an earlier
        // one's on its first hover (a saved conversation's answers are mostly
        // never pointed at). Until then its room is kept, so nothing moves.
        Loader {
            visible: root.look.toolbar ?? false
            x: -10
            // A positioner skips an empty item, so the room has a width too.
            width: item ? (item as Item).implicitWidth : 1
            height: item ? (item as Item).implicitHeight : smallButton.height
            active: root.toolbarWanted
            ButtonLook { id: smallButton; size: ButtonLook.Small }
            sourceComponent: Row {
                objectName: "toolbar"
                // Zero as it is made, so the first hover fades it in too.
                property bool made: false
                Component.onCompleted: made = true
                opacity: made && (root.hovering || feedback.copied) ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 150; easing: Theme.easeOut } }
                VeltoButton {
                    objectName: "showSources"
                    visible: root.showsSources && (root.look.sources ?? "") !== ""
                    text: root.look.sources ?? ""
                    variant: ButtonLook.Ghost
                    size: ButtonLook.Small
                    onClicked: root.showSources()
                    ToolTip.text: "Show them in the evidence pane"
                    ToolTip.visible: hovered
                    ToolTip.delay: 500
                }
                VeltoButton {
                    objectName: "copyAnswer"
                    text: feedback.copied ? "Copied" : "Copy answer"
                    variant: ButtonLook.Ghost
                    size: ButtonLook.Small
                    onClicked: feedback.copy(root.look.text)
                }
                VeltoButton {
                    objectName: "askAgain"
                    visible: root.look.askAgain ?? false
                    text: "Ask again"
                    variant: ButtonLook.Ghost
                    size: ButtonLook.Small
                    onClicked: root.again()
                }
            }
        }
    }
}
