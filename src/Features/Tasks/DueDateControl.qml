import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Velto.Design
import Velto.Tasks

// The task's due date as a badge (or "Add due date"); a click opens a
// calendar below it. Done and Clear close it and then hand the day (or
// null) to setDay(); Cancel and a click outside change nothing.
T.AbstractButton {
    id: root
    /// The task as a map (TaskViews).
    property var task: ({})
    property bool picking: false
    signal setDay(var day)

    readonly property var face: TaskViews.dueFace(root.task)
    readonly property bool hasBadge: root.face.text !== undefined

    hoverEnabled: true
    implicitHeight: 20
    implicitWidth: root.hasBadge ? badge.implicitWidth : invite.implicitWidth
    ToolTip.text: TaskViews.dueTooltip(root.task)
    ToolTip.visible: root.hovered && !root.picking
    ToolTip.delay: 500
    Accessible.name: ToolTip.text

    // Always shown, so building it at once (its ids make it so) costs nothing.
    contentItem: Item { // qmllint disable deferred-property-id
        TaskBadge {
            id: badge
            visible: root.hasBadge
            text: root.face.text ?? ""
            symbol: root.face.symbol ?? ""
            tone: root.face.tone ?? "quiet"
        }
        Row {
            id: invite
            visible: !root.hasBadge
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                symbol: "calendar.badge.plus"
                size: 11
                color: Theme.tertiary
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: "Add due date"
                font: Theme.font(11, Font.Medium)
                color: Theme.tertiary
            }
        }
    }
    background: null
    onClicked: root.picking = true
    onPickingChanged: root.picking ? popover.open() : popover.close()

    DuePopover {
        id: popover
        objectName: "duePopover"
        // Hangs below the control, its arrow on the control's bottom edge.
        x: Math.round((root.width - width) / 2)
        y: root.height + 8
        initial: root.task.dueDate ?? null
        onClosed: root.picking = false
        onCommit: day => {
            root.picking = false
            root.setDay(day)
        }
        onCancel: root.picking = false
    }

    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    FocusRing {
        shown: root.visualFocus
        cornerRadius: 6
    }
}
