pragma ComponentBehavior: Bound

import QtQuick
import Velto.Design
import Velto.Notes

// The transcript with its find bar and foot. The host gives it the model (a
// TranscriptModel) and plays from `play`. Only the rows in view are built:
// a two-hour note has thousands of turns.
Item {
    id: root
    property var model: null
    property bool findOpen: false
    signal play(real ms)

    implicitWidth: 560
    implicitHeight: 480

    // The marks take the design's colours.
    Binding {
        target: root.model
        when: root.model !== null
        property: "markColor"
        value: Theme.primary.toString()
    }
    Binding {
        target: root.model
        when: root.model !== null
        property: "currentMarkBackground"
        value: Theme.alpha(Theme.primary, 0.35).toString()
    }

    /// Shows the find bar with the keyboard in its field.
    function openFind() {
        root.findOpen = true
        findBar.focusField()
    }
    /// Hides the bar and empties the query (its highlights go with it).
    function closeFind() {
        root.findOpen = false
        if (root.model)
            root.model.find = ""
        findBar.dropFocus()
    }
    /// Centres the row of `turn` in the list, easing over `ms`.
    function centre(turn, ms) {
        if (turn < 0 || turn >= list.count)
            return
        scroll.stop()
        const from = list.contentY
        list.positionViewAtIndex(turn, ListView.Center)
        const to = list.contentY
        if (Theme.reduceMotion || from === to)
            return
        list.contentY = from
        scroll.from = from
        scroll.to = to
        scroll.duration = ms
        scroll.start()
    }

    TranscriptFindBar {
        id: findBar
        objectName: "findBar"
        visible: root.findOpen
        height: visible ? implicitHeight : 0
        model: root.model
        onEdited: text => { if (root.model) root.model.find = text }
        onCloseRequested: root.closeFind()
    }

    Item {
        id: body
        anchors.top: findBar.bottom
        anchors.topMargin: root.findOpen ? 14 : 0
        anchors.bottom: foot.top
        anchors.bottomMargin: 12
        width: root.width

        // The rows' backgrounds reach 10 into the margins on both sides.
        ListView {
            id: list
            objectName: "turns"
            x: -10
            width: body.width + 20
            height: body.height
            visible: count > 0
            clip: true
            spacing: 6
            boundsBehavior: Flickable.StopAtBounds
            model: root.model
            delegate: TurnRow {
                required property var model
                width: ListView.view.width
                name: model.name
                isYou: model.isYou
                words: model.words
                hasStart: model.hasStart
                startMs: model.startMs
                startText: model.startText
                now: model.now
                marked: model.marked
                tip: model.tip
                onPlay: ms => root.play(ms)
            }
            NumberAnimation {
                id: scroll
                target: list
                property: "contentY"
                easing: Theme.easeOut
            }
        }
        // No turns: the plain transcript, else a line saying there is none.
        Text {
            objectName: "transcriptText"
            width: body.width
            visible: list.count === 0
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: !root.model ? "" : root.model.plainText.length > 0 ? root.model.plainText : root.model.emptyText
            color: root.model && root.model.plainText.length > 0 ? Theme.text : Theme.secondary
            font: Theme.vtBody
            lineHeightMode: Text.FixedHeight
            lineHeight: Math.ceil(bodyMetrics.lineSpacing + 3)
            FontMetrics { id: bodyMetrics; font: Theme.vtBody }
        }
    }

    Connections {
        target: root.model
        function onScrollRequested(turn, responseMs) { root.centre(turn, responseMs) }
    }

    Column {
        id: foot
        objectName: "foot"
        anchors.bottom: parent.bottom
        width: root.width
        spacing: 6
        Hairline { width: foot.width }
        Item { width: 1; height: 4 } // 10 below the line in all, with the spacing
        Text {
            width: foot.width
            visible: text.length > 0
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: root.model ? root.model.foot : ""
            color: Theme.tertiary
            font: Theme.vtCaption
        }
    }
}
