import QtQuick
import QtQuick.Controls.Basic
import Velto.Design
import Velto.Shell
import Velto.Ask

// The Ask Velto page: the conversation, or before its first question the
// greeting with starters and recipes, over the question box.
Item {
    id: root
    /// The root object (AppModel).
    property var app: null
    /// The page's conversation, its views' state and actions (AskPageHost).
    property var host: app ? app.askHost : null
    objectName: "AskPage"

    readonly property real columnWidth: Math.min(720, width - 64)

    PageHeader {
        id: header
        x: 32
        y: 32
        width: root.width - 64
        title: "Ask Velto"
        subtitle: "Ask anything about your notes."
    }
    VeltoButton {
        objectName: "newChat"
        anchors.right: parent.right
        anchors.rightMargin: 32
        y: 36
        visible: root.host ? !root.host.empty : false
        text: "New chat"
        symbol: "plus"
        variant: ButtonLook.Ghost
        size: ButtonLook.Small
        onClicked: root.host.newChat()
    }

    ListView {
        id: list
        objectName: "askTurns"
        anchors.top: header.bottom
        anchors.topMargin: 16
        anchors.bottom: composerBox.top
        anchors.bottomMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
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
        width: parent.width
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
        anchors.horizontalCenter: parent.horizontalCenter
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
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.columnWidth
        composer: root.host ? root.host.composer : null
    }
}
