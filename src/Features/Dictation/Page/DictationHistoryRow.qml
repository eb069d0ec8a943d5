import QtQuick
import QtQuick.Controls.Basic
import Velto.Design
import Velto.Dictation.Page

// One dictation in the history: its time, its text clipped at four lines
// (a click opens and closes a longer one) or its word count when the text
// was not kept, the app it went to, and while hovered Copy and Delete.
Item {
    id: root
    property string clock: ""
    property string dictated: ""
    property bool textKept: true
    property string notKept: ""
    property string meta: ""
    property bool canDelete: false
    signal copy()
    signal remove()

    /// The row's view state (clipped, open) and what it offers.
    readonly property HistoryRowState rowState: HistoryRowState {
        shownHeight: shownText.height
        fullHeight: fullText.height
    }

    implicitHeight: stack.height + 20
    height: implicitHeight

    Accessible.role: rowState.opens ? Accessible.Button : Accessible.ListItem
    Accessible.name: root.textKept ? root.dictated : root.notKept
    Accessible.description: rowState.hint
    Accessible.onPressAction: rowState.click()

    HoverHandler { id: hover }

    // The highlight overhangs the list's edges by 10 points.
    Rectangle {
        x: -10
        width: root.width + 20
        height: root.height
        radius: 10
        color: hover.hovered ? Qt.rgba(1, 1, 1, 0.04) : "transparent"
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutCubic } }
    }
    MouseArea {
        objectName: "historyRowArea"
        anchors.fill: parent
        cursorShape: root.rowState.opens ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.rowState.click()
    }

    Text {
        x: 0
        y: 12
        width: 44
        textFormat: Text.PlainText
        text: root.clock
        font: Theme.vtMono
        color: Theme.tertiary
    }

    Column {
        id: stack
        x: 58
        y: 10
        // Time column and its gap, then at least 8 points before the buttons.
        width: Math.max(0, root.width - 58 - 22 - (buttons.width > 0 ? buttons.width + 14 : 0))
        spacing: 3

        Item {
            visible: root.textKept
            width: parent.width
            height: shownText.height
            clip: true
            Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
            // The whole text, unseen, to tell whether four lines clip it.
            Text {
                id: fullText
                width: parent.width
                opacity: 0
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: root.dictated
                font: Theme.vtBody
                Accessible.ignored: true
            }
            Text {
                id: shownText
                objectName: "historyRowText"
                width: parent.width
                wrapMode: Text.Wrap
                maximumLineCount: root.rowState.lines
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: root.dictated
                font: Theme.vtBody
                color: Theme.text
            }
        }
        Text {
            visible: !root.textKept
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: root.notKept
            font: Theme.vtBody
            color: Theme.secondary
        }
        Row {
            Text {
                textFormat: Text.PlainText
                text: root.meta
                font: Theme.vtCaption
                color: Theme.tertiary
            }
            Text {
                objectName: "historyRowToggle"
                visible: text !== ""
                textFormat: Text.PlainText
                text: root.rowState.toggleText
                font: Theme.vtCaption
                color: Theme.secondary
            }
        }
    }

    // Shown only while hovered; they keep their place either way.
    Row {
        id: buttons
        anchors.right: parent.right
        y: 8
        spacing: 14
        opacity: hover.hovered ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
        VeltoButton {
            objectName: "historyCopy"
            visible: root.textKept
            iconOnly: true
            symbol: "doc.on.doc"
            variant: ButtonLook.Ghost
            size: ButtonLook.Small
            ToolTip.text: "Copy"
            ToolTip.visible: hovered
            Accessible.name: "Copy"
            onClicked: root.copy()
        }
        VeltoButton {
            objectName: "historyDelete"
            visible: root.canDelete
            iconOnly: true
            symbol: "trash"
            variant: ButtonLook.Ghost
            size: ButtonLook.Small
            ToolTip.text: "Delete"
            ToolTip.visible: hovered
            Accessible.name: "Delete this dictation"
            onClicked: root.remove()
        }
    }
}
