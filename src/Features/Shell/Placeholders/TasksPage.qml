import QtQuick
import QtQuick.Controls.Basic
import Velto.Design
import Velto.Shell
import Velto.Tasks

// The Tasks page, until its list and filters arrive: the store's tasks on
// the board, loaded each time the page is shown.
Item {
    id: root
    /// The root object (AppModel).
    property var app: null
    readonly property var store: root.app ? root.app.tasksStore : null
    objectName: "TasksPage"

    Component.onCompleted: if (root.store) TaskViews.load(root.store)
    onStoreChanged: if (root.store) TaskViews.load(root.store)

    PageHeader {
        id: header
        x: 32
        y: 32
        width: root.width - 64
        title: "Tasks"
        subtitle: "Action items from your notes."
    }

    Text {
        anchors.centerIn: parent
        visible: root.store !== null && (!root.store.loaded || root.store.failed)
        textFormat: Text.PlainText
        text: root.store && root.store.failed ? "Couldn't load your tasks." : "Loading tasks…"
        font: Theme.vtBody
        color: Theme.tertiary
    }

    // One vertical scroll area; the wheel scrolls it, while a press and
    // drag belongs to the board's cards.
    Flickable {
        id: scroller
        objectName: "tasksScroll"
        visible: root.store !== null && root.store.loaded && !root.store.failed
        x: 32
        y: header.y + header.height + 20
        width: root.width - 64
        height: root.height - y
        clip: true
        interactive: false
        contentWidth: width
        contentHeight: board.implicitHeight + 64
        ScrollBar.vertical: ScrollBar {}
        WheelHandler {
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: event => {
                const most = Math.max(0, scroller.contentHeight - scroller.height)
                scroller.contentY = Math.max(0, Math.min(most, scroller.contentY - event.angleDelta.y / 2))
            }
        }
        TasksBoard {
            id: board
            objectName: "tasksBoard"
            width: scroller.width
            store: root.store
            cursors: root.app ? root.app.cursors : null
            onOpenNote: noteId => root.app.openTaskNote(noteId)
        }
    }

    // A change the service refused says so.
    NoticeLine {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        line: root.store && root.store.lastError !== "" ? root.store.lastError : null
        isError: true
        onClear: TaskViews.clearError(root.store)
    }
}
