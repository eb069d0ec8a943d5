pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Velto.Design
import Velto.Notes

// One action item: a ring that marks it done or open, its words, a line
// under them (the failed change with "Try again", the short "Undo" offer
// after a completion, or who owns it and when it is due) and the moment
// chip. The row changes nothing itself: the page answers `toggle` and
// `retry` and hands the row its new values.
Item {
    id: root
    /// {text, assignee, dueHint, dueDate, status, startMs, isMine, dueLabel,
    /// dueIsToday}; absent keys are undefined.
    property var item: null
    /// A change of the item's status is on its way.
    property bool pending: false
    /// The sentence of the last failed change, or undefined.
    property var error
    property var currentMs
    /// The page's clock for the undo offer; null for the machine's clock.
    property QtObject clock: null
    signal toggle()
    signal retry()
    signal play(int ms)

    readonly property bool hovering: hover.hovered
    readonly property var startMs: root.item ? root.item.startMs : undefined
    readonly property bool current: currentRow.current
    readonly property var look: NoteRows.actionItem(root.item, root.error, offer.shown)
    readonly property var ringFace: NoteRows.ring(look.done, root.pending, ringHover.hovered)
    readonly property string subline: look.subline

    implicitWidth: 480
    implicitHeight: 7 + Math.max(19, column.implicitHeight, chip.height) + 7

    UndoOffer {
        id: offer
        done: root.item ? NoteRows.isDone(root.item) : undefined
        clock: root.clock
    }

    Item {
        id: ring
        objectName: "ring"
        x: 0
        y: 7 + 3
        width: 16
        height: 16
        readonly property string glyph: root.ringFace.glyph
        readonly property string help: root.ringFace.help
        // A check box named by the item's words to a screen reader.
        Accessible.role: Accessible.CheckBox
        Accessible.name: root.look.text
        Accessible.description: ring.help
        Accessible.checkable: true
        Accessible.checked: root.look.done
        Accessible.onToggleAction: root.toggle()
        Accessible.onPressAction: root.toggle()
        Rectangle {
            objectName: "ringDisc"
            anchors.fill: parent
            radius: width / 2
            color: root.ringFace.disc
            border.width: 1.5
            border.color: root.ringFace.outline
            Behavior on color { ColorAnimation { duration: Theme.pressSpringMs; easing: Theme.pressSpring } }
            Behavior on border.color { ColorAnimation { duration: Theme.pressSpringMs; easing: Theme.pressSpring } }
        }
        Spinner {
            anchors.centerIn: parent
            visible: ring.glyph === "spinner"
            size: 11
            color: Theme.primary
        }
        SymbolImage {
            objectName: "ringCheck"
            anchors.centerIn: parent
            visible: ring.glyph === "check"
            symbol: "checkmark"
            size: 8
            color: "white"
        }
        HoverHandler { id: ringHover; cursorShape: Qt.PointingHandCursor }
        // Only the circle takes clicks; the ring stays live while a change
        // is on its way.
        TapHandler {
            onTapped: (point) => {
                const dx = point.position.x - ring.width / 2
                const dy = point.position.y - ring.height / 2
                if (dx * dx + dy * dy <= ring.width * ring.width / 4)
                    root.toggle()
            }
        }
        ToolTip.text: ring.help
        ToolTip.visible: ringHover.hovered
        ToolTip.delay: 500
    }

    Column {
        id: column
        x: 26
        y: 7
        width: Math.max(0, root.width - x - (chip.visible ? chip.width + 10 : 0))
        spacing: 1
        Text {
            objectName: "itemText"
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: root.look.text
            color: Theme.text
            opacity: root.look.textOpacity
            font: NoteRows.itemFont(root.look.struck)
            lineHeightMode: Text.FixedHeight
            lineHeight: Math.ceil(metrics.lineSpacing + 3)
            FontMetrics { id: metrics; font: Theme.vtBody }
            Behavior on opacity { NumberAnimation { duration: 200; easing: Theme.easeOut } }
        }
        Row {
            objectName: "errorLine"
            visible: root.subline === "error"
            spacing: 6
            Text {
                objectName: "errorText"
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: root.look.errorText
                color: Theme.text
                font: Theme.vtCaption
            }
            Text {
                objectName: "retryButton"
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: "Try again"
                color: Theme.primary
                font: Theme.font(11.5, Font.DemiBold)
                TapHandler { onTapped: root.retry() }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
        }
        Row {
            objectName: "undoLine"
            visible: root.subline === "undo"
            spacing: 6
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: "Done"
                color: Theme.secondary
                font: Theme.vtCaption
            }
            Text {
                objectName: "undoButton"
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: "Undo"
                color: Theme.primary
                font: Theme.font(11.5, Font.DemiBold)
                TapHandler { onTapped: root.toggle() }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
        }
        Row {
            objectName: "ownerLine"
            visible: root.subline === "owner"
            width: Math.min(implicitWidth, column.width)
            clip: true
            Repeater {
                model: root.look.runs
                delegate: Text {
                    required property var modelData
                    objectName: "ownerRun"
                    textFormat: Text.PlainText
                    text: modelData.text
                    color: modelData.color
                    font: Theme.font(11.5, modelData.weight)
                }
            }
        }
    }

    // Re-read four times a second: one write, a signal only when it flips.
    CurrentRow {
        id: currentRow
        startMs: root.startMs
        currentMs: root.currentMs
    }
    MomentChip {
        id: chip
        x: root.width - width
        y: 7
        ms: root.startMs
        shown: root.hovering
        current: root.current
        onPlay: (ms) => root.play(ms)
    }
    HoverHandler { id: hover }
}
