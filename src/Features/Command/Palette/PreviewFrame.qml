import QtQuick
import QtQuick.Layouts
import Velto.Design

// Every preview's frame: its content scrolls, its buttons stay put below.
Item {
    id: root
    default property alias content: column.data
    property alias buttons: buttonRow.data

    Flickable {
        id: flick
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: buttonRow.top; bottomMargin: 6 }
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + 30
        boundsBehavior: Flickable.StopAtBounds
        ColumnLayout {
            id: column
            x: 24
            y: 22
            width: flick.width - 48
            spacing: 16
        }
    }
    Row {
        id: buttonRow
        anchors { left: parent.left; leftMargin: 24; bottom: parent.bottom; bottomMargin: 22 }
        spacing: 8
    }
}
