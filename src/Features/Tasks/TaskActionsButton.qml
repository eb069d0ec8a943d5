import QtQuick
import QtQuick.Controls.Basic
import Velto.Design
import Velto.Tasks

// The "…" button with the task's actions: move, priority, delete. The
// menu is built from the task at the click; the row already ticked calls
// nothing.
VeltoButton {
    id: root
    /// The task as a map (TaskViews).
    property var task: ({})
    signal move(string status)
    signal setPriority(var priority)
    signal remove()

    variant: ButtonLook.Ghost
    size: ButtonLook.Small
    iconOnly: true
    symbol: "ellipsis"
    symbolSize: 12
    Accessible.name: "Task actions"
    ToolTip.text: "Task actions"
    ToolTip.visible: hovered
    ToolTip.delay: 500

    function act(row) {
        if (row.does === "move")
            root.move(row.value)
        else if (row.does === "setPriority")
            root.setPriority(row.value)
        else if (row.does === "delete")
            root.remove()
    }
    function items() {
        return Array.from(TaskViews.actionRows(root.task), r => {
            if (r.kind === "header")
                return PopUp.header(r.title)
            if (r.kind === "separator")
                return PopUp.separator()
            return PopUp.item(r.title, r.symbol, r.checked, () => root.act(r))
        })
    }
    onClicked: PopUp.show(root.items(), root)
}
