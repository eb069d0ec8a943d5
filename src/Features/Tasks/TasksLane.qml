pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.Tasks

// One status lane: its header with the count and a box of cards, or of
// cards and the gap while a card is carried over it. The lane and each
// card and gap write their frames (in the board's coordinates) into the
// board model, which nothing observes.
Item {
    id: root
    /// The board model (TaskBoardModel) and this lane's model in it.
    property var board: null
    property var lane: null
    /// The item whose coordinates the frames are in.
    property Item space: null
    required property TasksStore store
    signal openNote(string noteId)

    readonly property string laneId: root.lane ? root.lane.laneId : ""
    readonly property bool targeted: root.lane ? root.lane.targeted : false
    // The lane moves with its row too.
    readonly property real rowY: parent ? parent.y : 0

    implicitHeight: header.height + 8 + box.implicitHeight

    function report() {
        if (root.board && root.space && root.lane)
            root.board.recordLane(root.laneId, root.mapToItem(root.space, 0, 0, root.width, root.height))
    }
    onXChanged: report()
    onYChanged: report()
    onWidthChanged: report()
    onHeightChanged: report()
    onRowYChanged: report()
    onBoardChanged: report()
    onSpaceChanged: report()
    Component.onCompleted: report()

    RowLayout {
        id: header
        x: 4
        width: root.width - 8
        height: 20
        spacing: 7
        Rectangle {
            width: 7; height: 7; radius: 3.5
            color: root.lane ? root.lane.dot : "transparent"
        }
        Text {
            textFormat: Text.PlainText
            text: root.lane ? root.lane.label : ""
            font: Theme.font(13, Font.DemiBold)
            color: Theme.text
        }
        Rectangle {
            objectName: "laneCount"
            implicitWidth: countText.implicitWidth + 12
            implicitHeight: 17
            radius: height / 2
            color: Theme.fill
            Text {
                id: countText
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: root.lane ? root.lane.count : 0
                font: Theme.font(11, Font.Medium, true)
                color: Theme.secondary
            }
        }
        Item { Layout.fillWidth: true }
    }

    Rectangle {
        id: box
        y: header.height + 8
        width: root.width
        height: root.height - y
        implicitHeight: Math.max(220, content.implicitHeight + 16)
        radius: 12
        color: root.targeted ? Theme.alpha(Theme.primary, 0.07) : Qt.rgba(1, 1, 1, 0.025)
        border.width: 1
        border.color: root.targeted ? Theme.alpha(Theme.primary, 0.45) : Theme.hairline
        Behavior on color { ColorAnimation { duration: 150 } }

        Column {
            objectName: "laneEmpty"
            visible: root.lane !== null && root.lane.empty
            anchors.horizontalCenter: parent.horizontalCenter
            y: 8 + 28
            spacing: 6
            SymbolImage {
                anchors.horizontalCenter: parent.horizontalCenter
                symbol: "tray"
                size: 16
                color: Theme.tertiary
                opacity: 0.5
            }
            Text {
                textFormat: Text.PlainText
                text: "No tasks"
                font: Theme.vtCaption
                color: Theme.tertiary
            }
        }

        Column {
            id: content
            x: 8; y: 8
            width: box.width - 16
            spacing: 8

            Repeater {
                model: root.lane
                delegate: Item {
                    id: row
                    required property string key
                    required property bool isGap
                    required property var task
                    required property string taskId
                    required property bool dimmed
                    required property real gapHeight
                    // Fixed for the delegate's life: rows are named by id.
                    readonly property string laneId: root.laneId
                    width: content.width
                    height: row.isGap ? row.gapHeight : card.implicitHeight

                    function report() {
                        if (!root.board || !root.space)
                            return
                        const frame = row.mapToItem(root.space, 0, 0, row.width, row.height)
                        if (row.isGap)
                            root.board.recordGap(row.laneId, frame, row)
                        else
                            root.board.recordCard(row.laneId, row.taskId, frame, row)
                    }
                    onYChanged: report()
                    onWidthChanged: report()
                    onHeightChanged: report()
                    Component.onCompleted: report()
                    Component.onDestruction: {
                        if (!root.board)
                            return
                        if (row.isGap)
                            root.board.forgetGap(row.laneId, row)
                        else
                            root.board.forgetCard(row.laneId, row.taskId, row)
                    }
                    Connections {
                        target: root.lane
                        function onMoved() { row.report() }
                    }

                    KanbanCard {
                        id: card
                        objectName: "card:" + row.taskId
                        visible: !row.isGap
                        width: parent.width
                        opacity: row.dimmed ? 0.35 : 1
                        store: root.store
                        task: row.task
                        onOpenNote: noteId => root.openNote(noteId)
                    }
                    LaneGap {
                        objectName: "laneGap"
                        visible: row.isGap
                        anchors.fill: parent
                        gapHeight: row.gapHeight
                    }
                }
            }
        }
    }
}
