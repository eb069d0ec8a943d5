import QtQuick
import QtQuick.Controls.Basic
import Velto.Design
import Velto.Shell
import Velto.Ask

// The Ask Velto page: the conversation, or before its first question the
// greeting with starters and recipes, over the question box; the evidence
// desk beside it and the saved conversations on request.
Item {
    id: root
    /// The root object (AppModel).
    property var app: null
    /// The page's conversation, its views' state and actions (AskPageHost).
    property var host: app ? app.askHost : null
    objectName: "AskPage"

    property bool sheetShown: false
    property bool deskHidden: false
    readonly property bool deskShown: !deskHidden && width >= 900
    /// The chat's share of the page, left of the desk.
    readonly property real chatWidth: deskShown ? width - desk.width - 1 : width
    readonly property real columnWidth: Math.min(720, chatWidth - 64)
    /// The conversation waiting for the delete confirmation.
    property var deleting: null

    function showSheet() {
        root.host.conversations.reset()
        root.host.loadThreads()
        root.sheetShown = true
    }
    Connections {
        target: root.host
        function onSheetClosed() { root.sheetShown = false }
        function onDeleteAsked(id, title) {
            root.deleting = Looks.confirmation("Delete this conversation?",
                                               "\u201C" + title + "\u201D and everything in it will be removed. This can't be undone.", "Delete",
                                               () => root.host.deleteThread(id))
        }
    }

    PageHeader {
        id: header
        x: 32
        y: 32
        width: root.chatWidth - 64
        title: "Ask Velto"
        subtitle: "Ask anything about your notes."
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 32 + root.width - root.chatWidth
        y: 36
        spacing: 4
    VeltoButton {
        objectName: "showConversations"
        text: "Conversations"
        symbol: "bubble.left"
        variant: ButtonLook.Ghost
        size: ButtonLook.Small
        onClicked: root.showSheet()
    }
    VeltoButton {
        objectName: "showDesk"
        visible: root.deskHidden && root.width >= 900
        symbol: "sidebar.right"
        iconOnly: true
        variant: ButtonLook.Ghost
        size: ButtonLook.Small
        ToolTip.text: "Show evidence"
        ToolTip.visible: hovered
        ToolTip.delay: 500
        onClicked: root.deskHidden = false
    }
    VeltoButton {
        objectName: "newChat"
        visible: root.host ? !root.host.empty : false
        text: "New chat"
        symbol: "plus"
        variant: ButtonLook.Ghost
        size: ButtonLook.Small
        onClicked: root.host.newChat()
    }
    }

    ListView {
        id: list
        objectName: "askTurns"
        anchors.top: header.bottom
        anchors.topMargin: 16
        anchors.bottom: composerBox.top
        anchors.bottomMargin: 12
        x: (root.chatWidth - width) / 2
        width: root.columnWidth
        clip: true
        spacing: 32
        visible: root.host ? !root.host.empty : false
        boundsBehavior: Flickable.StopAtBounds
        model: root.host ? root.host.turns : null
        ScrollBar.vertical: ScrollBar {}
        // Follows a streaming answer while the reader is at the bottom.
        property bool pinned: true
        onMovementEnded: pinned = atYEnd
        onContentHeightChanged: if (pinned) Qt.callLater(positionViewAtEnd)
        onCountChanged: { pinned = true; Qt.callLater(positionViewAtEnd) }
        footer: Item { width: 1; height: 16 }
        delegate: AskPageTurn {
            width: list.width
            kit: root.host.kit
            look: model.look
            focusNumber: root.host.focus
            showsSources: false
            onCite: n => root.host.cite(n)
            onEdit: q => root.host.edit(q)
            onAgain: root.host.again(model.look.id)
        }
    }

    Flickable {
        id: empty
        objectName: "askEmpty"
        anchors.top: header.bottom
        anchors.bottom: composerBox.top
        anchors.bottomMargin: 12
        width: root.chatWidth
        visible: root.host ? root.host.empty : true
        contentHeight: emptyColumn.height + 56 + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: emptyColumn
            y: 56
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.columnWidth
            spacing: 28
            AskEmptyState {
                width: parent.width
                greeting: root.host && empty.visible ? root.host.greeting : ""
                starters: root.host ? root.host.starters : []
                onPick: prompt => root.host.pick(prompt)
            }
            FlowRow {
                objectName: "recipes"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(560, parent.width)
                spacing: 6
                Repeater {
                    model: root.host ? root.host.recipes : []
                    VeltoButton {
                        text: modelData.label
                        variant: ButtonLook.Secondary
                        size: ButtonLook.Small
                        onClicked: root.host.pick(modelData.prompt)
                    }
                }
            }
        }
    }

    Text {
        objectName: "askNotice"
        anchors.bottom: composerBox.top
        anchors.bottomMargin: 4
        x: (root.chatWidth - width) / 2
        visible: text !== ""
        text: root.host ? root.host.notice : ""
        textFormat: Text.PlainText
        font: Theme.vtCaption
        color: Theme.secondary
    }

    AskComposer {
        id: composerBox
        objectName: "askComposer"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        x: (root.chatWidth - width) / 2
        width: root.columnWidth
        composer: root.host ? root.host.composer : null
    }

    Hairline {
        visible: root.deskShown
        vertical: true
        x: root.chatWidth
        height: parent.height
    }
    AskDesk {
        id: desk
        visible: root.deskShown
        anchors.right: parent.right
        width: 320
        height: parent.height
        desk: root.host ? root.host.desk : null
        Connections {
            target: root.host ? root.host.desk : null
            function onCollapseAsked() { root.deskHidden = true }
        }
    }

    // The saved conversations, from the leading edge over a dimmed page.
    MouseArea {
        objectName: "sheetScrim"
        visible: root.sheetShown
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onClicked: root.sheetShown = false
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.3)
        }
    }
    AskConversations {
        visible: root.sheetShown
        showing: root.sheetShown
        height: parent.height
        width: 300
        sheet: root.host ? root.host.conversations : null
    }

    ConfirmDialog {
        objectName: "deleteConversation"
        anchors.fill: parent
        visible: root.deleting !== null
        enabled: visible
        ask: root.deleting
        onClose: root.deleting = null
    }
}
