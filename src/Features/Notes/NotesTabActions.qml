pragma ComponentBehavior: Bound

import QtQuick
import Velto.Design
import Velto.Notes
import Velto.NotesBody

// The action-items section: its label with the open count, the open items
// (and those ticked on this page), then the collapsed "Done (N)" group.
// What it holds and every tick go through the page's ActionItemsSection.
Column {
    id: root
    property string title: "Action items"
    /// The page's action items; the playback time and the page's clock.
    property ActionItemsSection section: null
    property var currentMs
    property QtObject clock: null
    signal play(int ms)
    spacing: 0

    SectionLabel {
        title: root.title
        count: root.section ? root.section.count : undefined
    }

    Repeater {
        model: root.section ? root.section.openRows : null
        delegate: row
    }

    // The done toggle, with a divider along its top.
    Item {
        objectName: "doneToggle"
        visible: root.section !== null && root.section.doneCount > 0
        width: root.width
        height: visible ? 4 + toggleRow.implicitHeight + 14 : 0
        Hairline { y: 4; width: parent.width }
        Row {
            id: toggleRow
            y: 4 + 10
            spacing: 8
            // Points down while the done items show.
            SymbolImage {
                objectName: "doneChevron"
                anchors.verticalCenter: parent.verticalCenter
                symbol: "chevron.right"
                size: 9
                color: Theme.tertiary
                rotation: root.section && root.section.showDone ? 90 : 0
                Behavior on rotation { enabled: !Theme.reduceMotion; NumberAnimation { duration: 200; easing: Theme.pressSpring } }
            }
            Text {
                objectName: "doneLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: root.section ? root.section.doneLabel : ""
                textFormat: Text.PlainText
                font: Theme.vtCaption
                color: Theme.tertiary
            }
        }
        TapHandler { onTapped: root.section.flipShowDone() }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }

    Repeater {
        model: root.section && root.section.showDone ? root.section.doneRows : null
        delegate: row
    }

    Component {
        id: row
        Item {
            id: cell
            required property int itemIndex
            required property var item
            required property bool pending
            required property var error
            width: root.width
            implicitHeight: actionRow.implicitHeight
            ActionItemRow {
                id: actionRow
                objectName: "actionItemRow"
                width: parent.width
                item: cell.item
                pending: cell.pending
                error: cell.error
                currentMs: root.currentMs
                clock: root.clock
                onToggle: root.section.toggle(cell.itemIndex)
                onRetry: root.section.retry(cell.itemIndex)
                onPlay: ms => root.play(ms)
            }
        }
    }
}
