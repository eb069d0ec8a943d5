pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Velto.Design
import Velto.Ask
import Velto.NotesPage

// The note's Ask column: one chat about this note, answered from it alone.
// The header with its buttons, then the chat (turns with their task rows
// and cited moments over the question box) or, until the note is ready, a
// placeholder. What it shows is NoteAskColumnModel's.
Item {
    id: root
    /// The page drawn; a blank one until the view gives its own.
    property NoteDetailPage page: NoteDetailPage {}
    /// Floating columns close; the docked one has no close control.
    property bool closable: false
    /// Room the shell's record button takes at the bottom-right corner;
    /// wider while it is the Stop pill.
    property real recordButtonRoom: root.page.recordButtonRoom

    readonly property NoteAskColumnModel chat: NoteAskColumnModel {
        page: root.page
        onChanged: if (root.chat && root.chat.asking) root.follow()
    }
    readonly property var composer: chat.composer
    // The placeholder's fields are the model's to name.
    readonly property var placeholder: chat.placeholder

    // The box takes the focus on each fresh request, and says when it holds it.
    Connections {
        target: root.page
        function onAskFocusRequested() {
            if (root.visible && box.field)
                box.field.forceActiveFocus()
        }
    }
    onVisibleChanged: {
        if (visible)
            chat.takeFocusRequest()
        else
            chat.leave()
    }
    Component.onCompleted: if (visible) chat.takeFocusRequest()
    Component.onDestruction: chat.leave()

    // Pinned while less than 96 points lie below the visible area.
    property bool pinned: true
    function follow() {
        if (pinned)
            list.contentY = Math.max(0, list.contentHeight - list.height)
    }

    Item {
        id: header
        width: parent.width
        height: 56
        Row {
            x: 18
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            VeltoMark {
                anchors.verticalCenter: parent.verticalCenter
                size: 18
                color: Theme.text
                spinning: root.chat.asking
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Ask Velto"
                textFormat: Text.PlainText
                font: Theme.vtLabel
                color: Theme.text
            }
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            VeltoButton {
                objectName: "askOpenInPage"
                visible: root.chat.openShown
                symbol: "arrow.up.left.and.arrow.down.right"
                symbolSize: 10
                iconOnly: true
                variant: ButtonLook.Ghost
                size: ButtonLook.Small
                onClicked: root.chat.openInAsk()
                ToolTip.text: "Open in Ask Velto"
                ToolTip.visible: hovered
                ToolTip.delay: 500
            }
            VeltoButton {
                objectName: "askNewConversation"
                visible: root.chat.newShown
                symbol: "plus"
                symbolSize: 11
                iconOnly: true
                variant: ButtonLook.Ghost
                size: ButtonLook.Small
                onClicked: root.chat.newConversation()
                ToolTip.text: "New conversation about this note"
                ToolTip.visible: hovered
                ToolTip.delay: 500
            }
            VeltoButton {
                id: close
                objectName: "askClose"
                visible: root.closable
                symbol: "xmark"
                symbolSize: 10
                iconOnly: true
                variant: ButtonLook.Ghost
                size: ButtonLook.Small
                onClicked: root.page.closeAsk()
                ToolTip.text: root.page.header.closeTip
                ToolTip.visible: hovered
                ToolTip.delay: 500
            }
        }
    }
    Hairline {
        id: line
        anchors.top: header.bottom
        width: parent.width
    }

    // Until the note is ready: why there is no chat yet.
    Column {
        objectName: "askPlaceholder"
        visible: root.chat.content !== "chat"
        anchors.top: line.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        topPadding: Math.max(24, (height - implicitHeight) / 2)
        spacing: 12
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40
            height: 40
            radius: 12
            color: Theme.fill
            SymbolImage {
                anchors.centerIn: parent
                symbol: root.placeholder.symbol || "sparkles"
                size: 15
                color: Theme.secondary
            }
        }
        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(260, parent.width - 48)
            spacing: 5
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.placeholder.title || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.font(13, Font.DemiBold)
                color: Theme.text
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.placeholder.line || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                lineHeight: 1.15
                font: Theme.font(12)
                color: Theme.secondary
            }
        }
    }

    Flickable {
        id: list
        objectName: "askColumnList"
        visible: root.chat.content === "chat"
        anchors.top: line.bottom
        anchors.bottom: questionBlock.top
        width: parent.width
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: column.height + 32
        onContentYChanged: root.pinned = contentHeight - (contentY + height) < 96
        onContentHeightChanged: root.follow()
        Column {
            id: column
            x: 18
            y: 20
            width: list.width - 36
            spacing: 28

            // The empty state: the note, a promise and its starters.
            Column {
                objectName: "askColumnEmpty"
                visible: root.chat.empty
                width: parent.width
                topPadding: 4
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 36
                    height: 36
                    radius: 11
                    color: Theme.fill
                    SymbolImage { anchors.centerIn: parent; symbol: "doc.text"; size: 15; color: Theme.secondary }
                }
                Item { width: 1; height: 12 }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: root.chat.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Theme.font(13, Font.DemiBold)
                    color: Theme.text
                }
                Item { width: 1; height: 5 }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "Answers come only from this note, quoted back with the parts they came from."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.font(12)
                    color: Theme.secondary
                }
                Item { width: 1; height: 20 }
                Column {
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: root.chat.starters
                        Rectangle {
                            id: starter
                            required property string symbol
                            required property string label
                            required property string prompt
                            objectName: "noteStarter"
                            width: parent.width
                            height: 38
                            radius: 12
                            color: Qt.rgba(1, 1, 1, starterMouse.containsMouse ? 0.08 : 0.04)
                            border.width: 1
                            border.color: Theme.hairline
                            Row {
                                x: 12
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 10
                                Item {
                                    width: 16
                                    height: 16
                                    SymbolImage { anchors.centerIn: parent; symbol: starter.symbol; size: 12; color: Theme.secondary }
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: starter.label
                                    textFormat: Text.PlainText
                                    font: Theme.font(12.5, Font.Medium)
                                    color: Theme.text
                                    opacity: 0.9
                                }
                            }
                            SymbolImage {
                                anchors.right: parent.right
                                anchors.rightMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                symbol: "arrow.up.right"
                                size: 9.5
                                color: starterMouse.containsMouse ? Theme.text : Theme.tertiary
                            }
                            MouseArea {
                                id: starterMouse
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: root.chat.pick(starter.prompt)
                            }
                        }
                    }
                }
            }

            Repeater {
                model: root.chat.turns
                delegate: Column {
                    id: turnView
                    required property var look
                    width: column.width
                    spacing: 12
                    AskPageTurn {
                        width: parent.width
                        kit: root.chat.kit
                        look: turnView.look
                        focusNumber: -1
                        showsSources: false
                        onCite: n => root.chat.cite(n, turnView.look.id)
                        onEdit: q => root.chat.edit(q)
                        onAgain: root.chat.again(turnView.look.id)
                    }
                    Column {
                        objectName: "noteTaskRows"
                        visible: (turnView.look.noteTasks || []).length > 0
                        x: 36
                        width: parent.width - 36
                        spacing: 8
                        Repeater {
                            model: turnView.look.noteTasks || []
                            Row {
                                id: task
                                required property var modelData
                                required property int index
                                width: parent.width
                                spacing: 10
                                Rectangle {
                                    y: 1
                                    width: 16
                                    height: 16
                                    radius: 8
                                    color: task.modelData.done ? Theme.primary : "transparent"
                                    border.width: 1.5
                                    border.color: task.modelData.done ? Theme.primary : Qt.rgba(1, 1, 1, 0.3)
                                    SymbolImage {
                                        visible: task.modelData.done
                                        anchors.centerIn: parent
                                        symbol: "checkmark"
                                        size: 8
                                        color: "white"
                                    }
                                    MouseArea {
                                        id: ring
                                        anchors.fill: parent
                                        hoverEnabled: true
                                        onClicked: root.chat.toggleTask(turnView.look.id, task.index)
                                    }
                                    ToolTip.text: task.modelData.tip
                                    ToolTip.visible: ring.containsMouse
                                    ToolTip.delay: 500
                                }
                                Column {
                                    width: parent.width - 26
                                    spacing: 2
                                    Text {
                                        width: parent.width
                                        text: task.modelData.text
                                        textFormat: Text.PlainText
                                        wrapMode: Text.Wrap
                                        font.family: Theme.vtBody.family
                                        font.pointSize: Theme.vtBody.pointSize
                                        font.strikeout: task.modelData.done
                                        color: Theme.alpha(Theme.text, task.modelData.done ? 0.42 : 0.92)
                                    }
                                    Text {
                                        visible: task.modelData.meta !== ""
                                        text: task.modelData.meta
                                        textFormat: Text.PlainText
                                        font: Theme.font(11.5)
                                        color: Theme.tertiary
                                    }
                                }
                            }
                        }
                    }
                    Flow {
                        objectName: "moments"
                        visible: (turnView.look.moments || []).length > 0
                        x: 36
                        width: parent.width - 36
                        spacing: 6
                        Repeater {
                            model: turnView.look.moments || []
                            Rectangle {
                                id: momentChip
                                required property var modelData
                                objectName: "moment"
                                readonly property bool playing: root.chat.playerTick >= 0
                                                                && root.chat.playing(momentChip.modelData.noteId, momentChip.modelData.moment)
                                height: 24
                                width: capsule.width + 18
                                radius: 12
                                color: playing ? Theme.alpha(Theme.primary, 0.22)
                                       : Qt.rgba(1, 1, 1, momentMouse.containsMouse ? 0.1 : 0.06)
                                border.width: 1
                                border.color: playing ? Theme.alpha(Theme.primary, 0.4) : Theme.hairline
                                Behavior on color { ColorAnimation { duration: 150; easing: Theme.easeOut } }
                                readonly property color ink: playing || momentMouse.containsMouse ? Theme.text : Theme.secondary
                                Row {
                                    id: capsule
                                    x: 9
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 6
                                    Text {
                                        visible: momentChip.modelData.index !== ""
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: momentChip.modelData.index
                                        textFormat: Text.PlainText
                                        font: Theme.font(10, Font.Medium, true)
                                        color: Theme.tertiary
                                    }
                                    Text {
                                        visible: momentChip.modelData.title !== ""
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: momentChip.modelData.title
                                        textFormat: Text.PlainText
                                        font: Theme.font(11.5, Font.Medium)
                                        color: momentChip.ink
                                    }
                                    Text {
                                        visible: momentChip.modelData.clock !== ""
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: momentChip.modelData.clock
                                        textFormat: Text.PlainText
                                        font: momentChip.modelData.hasMoment ? Theme.font(10.5, Font.Medium, true) : Theme.font(11.5, Font.Medium)
                                        color: momentChip.ink
                                    }
                                }
                                MouseArea {
                                    id: momentMouse
                                    anchors.fill: parent
                                    hoverEnabled: true
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: root.chat.openMoment(momentChip.modelData.noteId, momentChip.modelData.moment)
                                }
                                ToolTip.text: momentChip.modelData.tooltip
                                ToolTip.visible: momentMouse.containsMouse
                                ToolTip.delay: 500
                            }
                        }
                    }
                }
            }
        }
    }

    // The question box and its note.
    Column {
        id: questionBlock
        visible: root.chat.content === "chat"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 14
        x: 14
        // Clear of the shell's record button at the corner.
        width: parent.width - 14 - Math.max(14, root.recordButtonRoom)
        spacing: 8
        topPadding: 4
        AskComposer {
            id: box
            objectName: "askBox"
            width: parent.width
            composer: root.composer
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Answers come only from this note. Replies can be imperfect."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.font(11)
            color: Theme.tertiary
        }
    }
}
