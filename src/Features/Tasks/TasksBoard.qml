import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.Tasks

// Its components reach the page's ids from a Loader; Qt 6.4 refuses to load
// bound components through a Loader, so they stay unbound and the linter
// is told their outer ids resolve.
// qmllint disable unqualified

// The kanban board: four status lanes, one row of four from 840 wide or
// two rows below, and cards dragged within or between lanes. One drag
// handler over the whole board (above the cards, so their buttons and
// menus keep their clicks) reports the gesture in the board's coordinates;
// only the floating card follows the pointer.
Item {
    id: root
    required property TasksStore store
    /// The app's cursor stack (Platform::CursorStack).
    property var cursors: null
    readonly property TaskBoardModel model: TaskBoardModel {
        store: root.store
        cursors: root.cursors
        width: root.width
    }
    signal openNote(string noteId)

    implicitHeight: rows.implicitHeight

    ColumnLayout {
        id: rows
        width: root.width
        spacing: 18
        Repeater {
            model: root.model.rows
            delegate: RowLayout {
                id: lanesRow
                required property list<string> lanes
                Layout.fillWidth: true
                spacing: 14
                Repeater {
                    model: lanesRow.lanes
                    delegate: TasksLane {
                        id: laneView
                        required property string modelData
                        objectName: "lane:" + laneView.modelData
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        Layout.alignment: Qt.AlignTop
                        board: root.model
                        lane: root.model.lane(laneView.modelData)
                        space: root
                        store: root.store
                        onOpenNote: noteId => root.openNote(noteId)
                    }
                }
            }
        }
    }

    // The gesture over the whole board. Handlers see a press before any
    // item does and this one only watches it, so a tap still reaches the
    // card's buttons; past 4 px it takes the pointer.
    DragHandler {
        id: gesture
        objectName: "boardDrag"
        target: null
        dragThreshold: 4
        grabPermissions: PointerHandler.CanTakeOverFromAnything
        property point last
        onCentroidChanged: {
            if (!active)
                return
            last = centroid.position
            root.model.dragged(centroid.pressPosition, centroid.position)
        }
        onActiveChanged: {
            if (active) {
                last = centroid.position
                root.model.setPressing(true)
                root.model.dragged(centroid.pressPosition, centroid.position)
            } else {
                root.model.setPressing(false)
            }
        }
        // A release ends with a drop. A grab taken away without one
        // (cancelled, or the window lost the focus) leaves the drag to
        // the model's deferred check.
        // QEventPoint.Released; the enum has no QML name in this Qt.
        readonly property int released: 0x08
        onGrabChanged: (transition, point) => {
            // The state is one byte: compiled ahead of time, this Qt reads it
            // with whatever the next three bytes hold.
            if (transition === PointerDevice.UngrabExclusive && (point.state & 0xff) === gesture.released)
                root.model.ended(gesture.last)
        }
    }

    // The carried card: above everything, takes no pointer.
    Item {
        objectName: "cardInHand"
        z: 2
        visible: root.model.dragging
        enabled: false
        x: root.model.pointer.at.x - root.model.dragGrab.width
        y: root.model.pointer.at.y - root.model.dragGrab.height
        width: root.model.dragSize.width
        height: root.model.dragSize.height
        rotation: 1.2
        Loader {
            anchors.fill: parent
            active: root.model.dragging
            sourceComponent: KanbanCard {
                floating: true
                store: root.store
                task: root.model.dragTask
            }
        }
    }
}
