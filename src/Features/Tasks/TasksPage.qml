import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velto.Design
import Velto.Shell
import Velto.Tasks

// Its components reach the page's ids from a Loader; Qt 6.4 refuses to load
// bound components through a Loader, so they stay unbound and the linter
// is told their outer ids resolve.
// qmllint disable unqualified

// The Tasks page: the header with "Add task", the List/Kanban switch and
// the assignee filter, the four numbers, then the board or the list. The
// page is one list (its top as the list's header, the board or a state
// card as its footer), so the list's sections and rows are built only near
// the view. Made anew each time it is shown, so every visit starts on the
// board with every assignee; each visit loads the tasks (the model does
// once it has its host).
Item {
    id: root
    /// The app's tasks host (store, people, note opening) and the pointer
    /// shapes the board's drag shows.
    required property QtObject host
    required property QtObject cursors
    objectName: "TasksPage"

    // The empty or failed list's card as a plain object (its fields are the
    // model's to name).
    readonly property var stateCard: page.stateCard
    readonly property TasksPageModel page: TasksPageModel {
        host: root.host
    }

    // The column: at most 1240 wide with its 40 margins, centred.
    readonly property real outer: Math.min(1240, root.width)
    readonly property real inset: (root.width - root.outer) / 2 + 40
    readonly property real column: root.outer - 80
    readonly property bool showsList: root.page.loaded && root.page.listMode

    ListView {
        id: scroll
        objectName: "tasksScroll"
        anchors.fill: parent
        // The wheel scrolls; a press and drag belongs to the board's cards.
        interactive: false
        clip: true
        model: root.page.rows
        cacheBuffer: 400
        header: top
        footer: foot
        // The list keeps its first row in place when the top grows or
        // shrinks (the tiles, the filter row); a page read from its top
        // stays at its top.
        property bool atTop: true

        delegate: Item {
            id: slot
            required property string kind
            required property string rowKey
            required property string section
            required property string label
            required property int count
            required property bool byMeeting
            required property bool firstSection
            required property var task
            required property bool first
            required property bool last
            width: scroll.width
            height: loader.height
            Loader {
                id: loader
                x: root.inset
                width: root.column
                sourceComponent: slot.kind === "header" ? headerPart : rowPart
            }
            Component {
                id: headerPart
                Item {
                    objectName: "section:" + slot.section
                    height: (slot.firstSection ? 0 : 24) + head.implicitHeight + 8
                    TaskListHeader {
                        id: head
                        y: slot.firstSection ? 0 : 24
                        width: parent.width
                        label: slot.label
                        count: slot.count
                        byMeeting: slot.byMeeting
                        onOpen: root.page.openNote(slot.section)
                    }
                }
            }
            Component {
                id: rowPart
                Item {
                    objectName: "row:" + slot.task.id
                    height: row.implicitHeight + (slot.last ? 0 : 1)
                    clip: true
                    // One slice of the section's card: the rounded corners
                    // show only at its first and last rows.
                    Rectangle {
                        y: slot.first ? 0 : -20
                        width: parent.width
                        height: parent.height + (slot.first ? 0 : 20) + (slot.last ? 0 : 20)
                        radius: 12
                        color: Theme.fill
                        border.width: 1
                        border.color: Theme.hairline
                    }
                    TaskListRow {
                        id: row
                        width: parent.width
                        store: root.page.store
                        task: slot.task
                        hideNote: slot.byMeeting
                        onOpenNote: noteId => root.page.openNote(noteId)
                    }
                    Rectangle {
                        objectName: "rowHairline"
                        visible: !slot.last
                        y: row.height
                        width: parent.width
                        height: 1
                        color: Theme.hairline
                    }
                }
            }
        }

        WheelHandler {
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: event => {
                const least = scroll.originY
                const most = Math.max(least, scroll.originY + scroll.contentHeight - scroll.height)
                scroll.contentY = Math.max(least, Math.min(most, scroll.contentY - event.angleDelta.y / 2))
                scroll.atTop = scroll.contentY <= least + 0.5
            }
        }
    }

    Component {
        id: top
        Item {
            width: scroll.width
            height: topColumn.implicitHeight + 40
            onHeightChanged: if (scroll.atTop) Qt.callLater(scroll.positionViewAtBeginning) // qmllint disable type
            ColumnLayout {
                id: topColumn
                x: root.inset
                y: 40
                width: root.column
                spacing: 0

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 16
                    PageHeader {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        title: "Tasks"
                        subtitle: "Every action item from your meetings, in one place"
                    }
                    VeltoButton {
                        objectName: "addTask"
                        Layout.alignment: Qt.AlignTop
                        text: "Add task"
                        symbol: "plus"
                        variant: ButtonLook.Primary
                        size: ButtonLook.Small
                        onClicked: root.page.adding = true
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 22
                    spacing: 12
                    Tabs {
                        objectName: "modeTabs"
                        options: root.page.modes
                        selection: root.page.mode
                        onPicked: option => root.page.mode = option
                    }
                    Item { Layout.fillWidth: true; Layout.minimumWidth: 12 }
                    MenuPill {
                        objectName: "assigneePill"
                        pillWidth: 210
                        value: root.page.assignee
                        options: root.page.assigneeOptions
                        hoverEnabled: true
                        ToolTip.text: "Filter by assignee"
                        ToolTip.visible: hovered
                        ToolTip.delay: 500
                        onPick: id => root.page.assignee = id
                    }
                }
                WorkspaceLoading {
                    objectName: "tasksLoading"
                    visible: !root.page.loaded
                    Layout.topMargin: 28
                    text: "Fetching your tasks"
                }
                RowLayout {
                    objectName: "tiles"
                    visible: root.page.loaded
                    Layout.fillWidth: true
                    Layout.topMargin: 18
                    Layout.bottomMargin: 22
                    spacing: 12
                    Repeater {
                        model: root.page.tiles
                        delegate: StatTile {
                            id: tile
                            required symbol
                            required label
                            required value
                            required hint
                            required progress
                            objectName: "tile:" + tile.label
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            Layout.alignment: Qt.AlignTop
                        }
                    }
                }
                TasksListFilters {
                    objectName: "listFilters"
                    visible: root.showsList && root.page.showsFilters
                    Layout.fillWidth: true
                    Layout.bottomMargin: 20
                    page: root.page
                }
            }
        }
    }

    Component {
        id: foot
        Item {
            width: scroll.width
            height: (area.item ? (area.item as Item).implicitHeight : 0) + 104
            Loader {
                id: area
                x: root.inset
                width: root.column
                sourceComponent: !root.page.loaded ? null
                               : !root.page.listMode ? board
                               : root.page.listState === "list" ? null : stateCardPart
            }
        }
    }
    Component {
        id: board
        TasksBoard {
            id: tasksBoard
            objectName: "tasksBoard"
            store: root.page.store
            cursors: root.cursors
            onOpenNote: noteId => root.page.openNote(noteId)
            Component.onCompleted: root.page.attachBoard(tasksBoard.model)
        }
    }
    Component {
        id: stateCardPart
        TasksStateCard {
            objectName: "listState:" + root.page.listState
            symbol: root.stateCard.symbol
            title: root.stateCard.title
            line: root.stateCard.line
            action: root.stateCard.action
            onRun: root.page.runStateAction()
        }
    }

    Loader {
        objectName: "addTaskDialog"
        anchors.fill: parent
        focus: true
        active: root.page.adding
        sourceComponent: AddTaskDialog {
            store: root.page.store
            onClose: root.page.adding = false
        }
    }

    // A change the service refused says so, at the bottom of the page.
    NoticeLine {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        line: root.page.lastError !== "" ? root.page.lastError : null
        isError: true
        onClear: root.page.clearError()
    }
}
