import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velto.Design
import Velto.Tasks

// The list's filter row: three pills and the search, on one line when they
// fit (the model decides), else the search under the pills at full width.
Item {
    id: root
    property TasksPageModel page: null
    readonly property bool oneLine: root.page ? root.page.filtersOnOneLine(root.width) : true

    implicitHeight: root.oneLine ? 32 : 32 + 10 + 32

    Row {
        id: pills
        spacing: 10
        MenuPill {
            objectName: "statusPill"
            pillWidth: 150
            value: root.page ? root.page.status : "all"
            options: root.page ? root.page.statusOptions : []
            ToolTip.text: "Filter by status"
            ToolTip.visible: hovered
            ToolTip.delay: 500
            hoverEnabled: true
            onPick: id => root.page.status = id
        }
        MenuPill {
            objectName: "priorityPill"
            pillWidth: 150
            value: root.page ? root.page.priority : "all"
            options: root.page ? root.page.priorityOptions : []
            ToolTip.text: "Filter by priority"
            ToolTip.visible: hovered
            ToolTip.delay: 500
            hoverEnabled: true
            onPick: id => root.page.priority = id
        }
        MenuPill {
            objectName: "groupPill"
            pillWidth: 150
            value: root.page ? root.page.group : "meeting"
            options: root.page ? root.page.groupOptions : []
            ToolTip.text: "Group tasks by"
            ToolTip.visible: hovered
            ToolTip.delay: 500
            hoverEnabled: true
            onPick: id => root.page.pickGroup(id)
        }
    }
    TaskSearchField {
        objectName: "taskSearch"
        x: root.oneLine ? root.width - width : 0
        y: root.oneLine ? 0 : 42
        width: root.oneLine ? 240 : root.width
        query: root.page ? root.page.query : ""
        clearable: root.page ? root.page.clearable : false
        onEdited: text => root.page.query = text
    }
}
