pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Velto.Design
import Velto.Ask

// The Ask Velto page: the header, the transcript over the composer area,
// the evidence desk beside the chat (or over it when narrow), the saved
// conversations sheet, the delete confirmation, the drop hint and the
// notice line. What each shows is the host's (AskPageHost).
Item {
    id: root
    /// The page's model.
    property AskPageHost host: null
    /// Room the shell's record button takes at the bottom-right corner,
    /// margins included; wider while it is the Stop pill.
    property real recordButtonRoom: 76
    objectName: "AskPage"
    clip: true

    readonly property bool deskColumn: host ? host.wide && host.deskShown : false
    readonly property real chatWidth: deskColumn ? width - 341 : width

    onWidthChanged: if (host) host.width = width
    onHostChanged: if (host) { host.width = width; if (visible) host.appear() }
    onVisibleChanged: if (host) { if (visible) host.appear(); else host.disappear() }
    Component.onCompleted: if (host && visible) host.appear()
    Component.onDestruction: if (host) host.disappear()

    /// Files dropped on the page: each is attached on its own.
    function dropUrls(urls) {
        return root.host ? root.host.drop(urls) : true
    }
    // An opened long conversation shows its last turns at once; the earlier
    // ones are made a batch at a time after it is drawn, each batch above
    // what is shown without moving it.
    readonly property int buildFrom: host ? host.turns.buildFrom : 0
    // What stays put on screen while the content above it is laid out: the
    // end after a scroll to it (turns laid out after the scroll keep the end
    // in view), or the first turn made before the latest batch.
    property Item held: null
    property real heldAt: 0
    function buildEarlier() {
        if (held !== endMarker)
            hold(turnRows.itemAt(root.buildFrom))
        root.host.turns.buildEarlier(8)
    }
    function hold(item) {
        held = item
        heldAt = item ? turnsColumn.y + item.y : 0
    }
    function keepHeld() {
        if (!held)
            return
        const at = turnsColumn.y + held.y
        if (at !== heldAt) {
            transcript.contentY += at - heldAt
            heldAt = at
        }
    }
    Timer {
        interval: 16
        repeat: true
        // Not under the reader's hand: a drag keeps its own offset.
        running: root.visible && root.buildFrom > 0 && !transcript.moving
        onTriggered: root.buildEarlier()
    }
    Connections {
        target: root.held
        function onYChanged() { root.keepHeld() }
    }
    // Laid out within a frame or two: after that nothing moves on its own.
    Timer {
        interval: 250
        running: root.held !== null && root.buildFrom === 0
        onTriggered: root.held = null
    }

    function scrollToEnd(animated) {
        turnsColumn.forceLayout()
        const end = Math.max(0, transcript.contentHeight - transcript.height)
        scrollAnimation.stop()
        if (animated && !Theme.reduceMotion) {
            held = null
            scrollAnimation.to = end
            scrollAnimation.start()
        } else {
            transcript.contentY = end
            hold(endMarker)
        }
    }
    Connections {
        target: root.host
        function onScrollToEnd(animated) { root.scrollToEnd(animated) }
    }

    // The page's keys.
    Shortcut { sequence: "Ctrl+Y"; enabled: root.visible; onActivated: root.host.toggleThreads() }
    Shortcut { sequence: "Alt+S"; enabled: root.visible; onActivated: root.host.toggleDesk() }

    // ---- the conversation column ----
    Item {
        id: conversation
        width: root.chatWidth
        height: parent.height

        Item {
            id: header
            objectName: "askHeader"
            width: parent.width
            height: 56
            Row {
                x: 22
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                width: buttons.x - x - 12
                SymbolImage {
                    visible: root.host ? root.host.hasNote : false
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "doc.text"
                    size: 12
                    color: Theme.tertiary
                }
                Text {
                    objectName: "askTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - (root.host && root.host.hasNote ? 22 : 0)
                    text: root.host ? root.host.title : "New chat"
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Theme.vtHeading
                    color: Theme.text
                }
            }
            Row {
                id: buttons
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                VeltoButton {
                    objectName: "showConversations"
                    text: "Conversations"
                    symbol: "sidebar.left"
                    variant: ButtonLook.Secondary
                    size: ButtonLook.Small
                    onClicked: root.host.toggleThreads()
                    ToolTip.text: "Conversations (Ctrl+Y)"
                    ToolTip.visible: hovered
                    ToolTip.delay: 500
                }
                VeltoButton {
                    objectName: "newChat"
                    text: "New"
                    symbol: "plus"
                    variant: ButtonLook.Secondary
                    size: ButtonLook.Small
                    onClicked: root.host.newChat()
                    ToolTip.text: "New chat (Ctrl+Shift+O)"
                    ToolTip.visible: hovered
                    ToolTip.delay: 500
                }
                VeltoButton {
                    objectName: "showDesk"
                    visible: root.host ? !root.host.deskShown : false
                    text: root.host && root.host.evidenceCount > 0 ? String(root.host.evidenceCount) : ""
                    symbol: "sidebar.right"
                    iconOnly: text === ""
                    variant: ButtonLook.Ghost
                    size: ButtonLook.Small
                    onClicked: root.host.toggleDesk()
                    ToolTip.text: "Show evidence (Alt+S)"
                    ToolTip.visible: hovered
                    ToolTip.delay: 500
                }
            }
        }
        Hairline {
            id: headerLine
            anchors.top: header.bottom
            width: parent.width
        }

        // The transcript: a Column of every turn, so its height is exact
        // and the 96-point test never flickers.
        Flickable {
            id: transcript
            objectName: "askTranscript"
            anchors.top: headerLine.bottom
            anchors.bottom: composerArea.top
            width: parent.width
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width
            contentHeight: Math.max(height, turnsColumn.height + 48)
            onContentYChanged: track()
            // What the reader scrolls to is theirs.
            onMovementStarted: root.held = null
            onContentHeightChanged: track()
            onHeightChanged: track()
            function track() {
                if (root.host)
                    root.host.track(contentHeight, contentY, height)
            }
            NumberAnimation {
                id: scrollAnimation
                target: transcript
                property: "contentY"
                duration: 250
                easing.type: Easing.OutCubic
            }

            Column {
                id: turnsColumn
                objectName: "askTurns"
                // A short conversation sits at the bottom, just above the composer.
                y: Math.max(28, transcript.height - height - 20)
                onYChanged: root.keepHeld()
                x: (transcript.width - width) / 2
                width: Math.min(680, transcript.width - 64)
                spacing: 36

                // The lead block: placeholders while loading, the load error, or the empty state.
                Column {
                    objectName: "askLoading"
                    visible: root.host ? root.host.lead === "loading" : false
                    width: parent.width
                    topPadding: 12
                    spacing: 28
                    Repeater {
                        model: 2
                        Column {
                            spacing: 10
                            width: turnsColumn.width
                            Repeater {
                                model: [220, -1, -1, 300]
                                Rectangle {
                                    id: bar
                                    required property var modelData
                                    required property int index
                                    width: bar.modelData > 0 ? bar.modelData : turnsColumn.width
                                    height: bar.index === 0 ? 16 : 14
                                    radius: 6
                                    color: Theme.fill
                                }
                            }
                        }
                    }
                }
                Column {
                    objectName: "askLoadError"
                    visible: root.host ? root.host.lead === "error" : false
                    width: parent.width
                    topPadding: 40
                    spacing: 10
                    Text {
                        width: parent.width
                        text: root.host ? root.host.loadError : ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Theme.vtBody
                        color: Theme.secondary
                    }
                    VeltoButton {
                        objectName: "retryThread"
                        visible: root.host ? root.host.retryShown : false
                        text: "Try again"
                        variant: ButtonLook.Secondary
                        size: ButtonLook.Small
                        onClicked: root.host.retry()
                    }
                }
                Item {
                    objectName: "askEmpty"
                    visible: root.host ? root.host.lead === "empty" : true
                    width: parent.width
                    height: visible ? emptyState.height + 56 : 0
                    AskEmptyState {
                        id: emptyState
                        y: 56
                        width: parent.width
                        noteTitle: root.host ? root.host.emptyNoteTitle : null
                        greeting: root.host && parent.visible ? root.host.greeting : ""
                        starters: root.host ? root.host.starters : []
                        onPick: prompt => root.host.pick(prompt)
                    }
                }

                Repeater {
                    id: turnRows
                    objectName: "turnRows"
                    model: root.host ? root.host.turns : null
                    delegate: AskPageTurn {
                        id: turn
                        required property var model
                        required property int index
                        width: turnsColumn.width
                        due: turn.index >= root.buildFrom
                        kit: root.host.kit
                        // A turn not made yet reads nothing of its row, nor
                        // does one whose row has just left the model.
                        look: turn.made ? turn.model.look ?? ({}) : ({})
                        focusNumber: turn.made && turn.look.id === root.host.followedId ? root.host.focus : -1
                        showsSources: true
                        onCite: n => root.host.cite(n, turn.look.id)
                        onShowSources: root.host.showSources(turn.look.id)
                        onEdit: q => root.host.edit(q)
                        onAgain: root.host.again(turn.look.id)
                    }
                }
                Item { id: endMarker; objectName: "end"; width: 1; height: 1 }
            }
        }

        VeltoButton {
            objectName: "jumpToLatest"
            anchors.horizontalCenter: transcript.horizontalCenter
            anchors.bottom: transcript.bottom
            anchors.bottomMargin: 8
            readonly property bool shown: root.host ? root.host.jumpShown : false
            visible: opacity > 0
            opacity: shown ? 1 : 0
            scale: shown ? 1 : 0.9
            Behavior on opacity { NumberAnimation { duration: 150; easing: Theme.easeOut } }
            Behavior on scale { NumberAnimation { duration: 150; easing: Theme.easeOut } }
            symbol: "arrow.down"
            symbolSize: 11
            iconOnly: true
            variant: ButtonLook.Secondary
            size: ButtonLook.Small
            onClicked: root.host.jump()
            ToolTip.text: "Jump to latest"
            ToolTip.visible: hovered
            ToolTip.delay: 500
        }

        // The composer area: the note row and recipes, the file line, the
        // question box and the footer.
        Column {
            id: composerArea
            objectName: "askComposerArea"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 16
            // Centred, but clear of the shell's record button at the corner
            // (over the desk column when that is shown).
            readonly property real cornerRoom: root.deskColumn ? 0 : root.recordButtonRoom
            x: Math.min((parent.width - width) / 2, parent.width - cornerRoom - width)
            width: Math.min(680, parent.width - 64, parent.width - 32 - cornerRoom)
            spacing: 8
            topPadding: 6

            Row {
                objectName: "noteRow"
                visible: root.host ? root.host.hasNote : false
                spacing: 8
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    height: 22
                    width: chipRow.width + 18
                    radius: 11
                    color: Qt.rgba(1, 1, 1, 0.1)
                    Row {
                        id: chipRow
                        x: 9
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 5
                        opacity: 0.9
                        SymbolImage { anchors.verticalCenter: parent.verticalCenter; symbol: "doc.text"; size: 10; color: Theme.text }
                        Text {
                            objectName: "noteChip"
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.host ? root.host.noteChip : ""
                            textFormat: Text.PlainText
                            font: Theme.font(11.5, Font.Medium)
                            color: Theme.text
                        }
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "only this note"
                    textFormat: Text.PlainText
                    font: Theme.vtCaption
                    color: Theme.tertiary
                }
            }
            FlowRow {
                objectName: "recipes"
                visible: root.host ? root.host.recipesShown : false
                width: parent.width
                spacing: 6
                Repeater {
                    model: root.host ? root.host.recipes : null
                    VeltoButton {
                        id: recipe
                        required property string label
                        required property string prompt
                        text: recipe.label
                        variant: ButtonLook.Secondary
                        size: ButtonLook.Small
                        onClicked: root.host.pick(recipe.prompt)
                    }
                }
                VeltoButton {
                    objectName: "recipesToggle"
                    text: root.host ? root.host.recipesToggle : ""
                    variant: ButtonLook.Ghost
                    size: ButtonLook.Small
                    onClicked: root.host.toggleRecipes()
                }
            }
            Row {
                objectName: "fileLine"
                visible: root.host ? root.host.fileLine !== "" : false
                width: parent.width
                spacing: 6
                SymbolImage { anchors.verticalCenter: parent.verticalCenter; symbol: "paperclip"; size: 10; color: Theme.tertiary }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 16
                    text: root.host ? root.host.fileLine : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    font: Theme.vtCaption
                    color: Theme.tertiary
                    HoverHandler { id: fileHover }
                    ToolTip.text: root.host ? root.host.fileTip : ""
                    ToolTip.visible: fileHover.hovered
                    ToolTip.delay: 500
                }
            }
            AskComposer {
                objectName: "askComposer"
                width: parent.width
                composer: root.host ? root.host.composer : null
            }
            Text {
                objectName: "askFooter"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.host ? root.host.footer : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.font(11)
                color: Theme.tertiary
            }
        }
    }

    // ---- the desk beside the chat ----
    Hairline {
        visible: root.deskColumn
        vertical: true
        x: root.chatWidth
        height: parent.height
    }
    AskDesk {
        objectName: "deskColumn"
        visible: root.deskColumn
        x: root.chatWidth + 1
        width: 340
        height: parent.height
        desk: root.host ? root.host.desk : null
    }

    // ---- over the row, bottom to top ----
    Shadow {
        caster: floatingDesk
        visible: floatingDesk.visible
        color: Qt.rgba(0, 0, 0, 0.4)
        blur: 30
        offsetX: -8
    }
    Rectangle {
        id: floatingDesk
        objectName: "deskFloating"
        visible: root.host ? !root.host.wide && root.host.deskShown : false
        anchors.right: parent.right
        width: 320
        height: parent.height
        color: Qt.rgba(24 / 255, 24 / 255, 28 / 255, 0.97)
        Hairline { vertical: true; height: parent.height }
        AskDesk {
            x: 1
            width: parent.width - 1
            height: parent.height
            desk: root.host ? root.host.desk : null
        }
    }

    MouseArea {
        objectName: "sheetScrim"
        visible: root.host ? root.host.threadsOpen : false
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        // The sheet has the pointer: what is behind loses its hover and tooltip.
        hoverEnabled: true
        onClicked: root.host.closeThreads()
        Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.3) }
    }
    AskConversations {
        objectName: "threadsSheet"
        visible: root.host ? root.host.threadsOpen : false
        showing: visible
        height: parent.height
        width: 300
        sheet: root.host ? root.host.conversations : null
    }

    // The delete confirmation, over the open sheet: its Escape is Cancel
    // alone (it is the top overlay), so the sheet stays.
    ConfirmDialog {
        id: deleteDialog
        objectName: "deleteConversation"
        anchors.fill: parent
        visible: root.host ? root.host.deleting : false
        enabled: visible
        // The confirmation's fields are the model's to name.
        readonly property var asked: root.host ? root.host.deleteAsk : ({})
        ask: root.host && root.host.deleting
             ? Object.assign({}, deleteDialog.asked, { action: () => root.host.deleteThread(deleteDialog.asked.id) })
             : null
        onClose: root.host.cancelDelete()
    }

    DropArea {
        objectName: "dropArea"
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: drag => { if (drag.hasUrls) root.host.dropping = true }
        onExited: root.host.dropping = false
        onDropped: drop => {
            root.dropUrls(drop.urls)
            drop.accept()
        }
    }
    Item {
        objectName: "dropHint"
        anchors.fill: parent
        visible: opacity > 0
        opacity: root.host && root.host.dropping ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 150; easing: Theme.easeOut } }
        Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.45) }
        Rectangle {
            anchors.centerIn: parent
            width: hintColumn.width + 64
            height: hintColumn.height + 64
            radius: 18
            color: "transparent"
            Shape {
                id: dashes
                anchors.fill: parent
                antialiasing: true
                readonly property real r: 18
                readonly property real i: 0.75
                ShapePath {
                    strokeColor: Theme.alpha(Theme.primary, 0.7)
                    strokeWidth: 1.5
                    strokeStyle: ShapePath.DashLine
                    // In stroke widths: 6-point dashes, 5-point gaps.
                    dashPattern: [4, 3.33]
                    fillColor: "transparent"
                    PathSvg {
                        readonly property real w: dashes.width - dashes.i
                        readonly property real h: dashes.height - dashes.i
                        readonly property real a: dashes.i
                        readonly property real r: dashes.r
                        path: "M " + (a + r) + " " + a + " L " + (w - r) + " " + a
                              + " A " + r + " " + r + " 0 0 1 " + w + " " + (a + r)
                              + " L " + w + " " + (h - r)
                              + " A " + r + " " + r + " 0 0 1 " + (w - r) + " " + h
                              + " L " + (a + r) + " " + h
                              + " A " + r + " " + r + " 0 0 1 " + a + " " + (h - r)
                              + " L " + a + " " + (a + r)
                              + " A " + r + " " + r + " 0 0 1 " + (a + r) + " " + a
                    }
                }
            }
            Column {
                id: hintColumn
                anchors.centerIn: parent
                spacing: 8
                SymbolImage { anchors.horizontalCenter: parent.horizontalCenter; symbol: "arrow.up.doc"; size: 24; color: Theme.text }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Drop to add to this conversation"
                    textFormat: Text.PlainText
                    font: Theme.vtHeading
                    color: Theme.text
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "PDF, Word (.docx), text, Markdown, or CSV"
                    textFormat: Text.PlainText
                    font: Theme.vtBody
                    color: Theme.secondary
                }
            }
        }
    }

    Rectangle {
        objectName: "askNotice"
        readonly property bool shown: root.host ? root.host.notice !== "" : false
        visible: opacity > 0
        opacity: shown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200; easing: Theme.easeOut } }
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height - 130 - height + (shown ? 0 : 20)
        Behavior on y { NumberAnimation { duration: 200; easing: Theme.easeOut } }
        width: Math.min(noticeText.implicitWidth, 560) + 28
        height: noticeText.height + 16
        radius: height / 2
        color: Qt.rgba(28 / 255, 28 / 255, 32 / 255, 0.96)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.14)
        Text {
            id: noticeText
            x: 14
            y: 8
            width: Math.min(implicitWidth, 560)
            text: root.host ? root.host.notice : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font: Theme.vtCaption
            color: Theme.text
        }
    }
}
