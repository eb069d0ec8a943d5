import QtQuick
import QtQuick.Layouts
import Velto.Design

// One notice under the list: hairline on top, faint fill, text, then what
// the row holds (a button) at the trailing edge.
Item {
    id: root
    property string text
    property bool live: false
    property bool digits: false
    default property alias trailing: slot.data

    Layout.fillWidth: true
    implicitHeight: row.implicitHeight + 16

    Rectangle { anchors.fill: parent; color: Qt.rgba(1, 1, 1, 0.05) }
    Hairline { anchors.top: parent.top; width: parent.width }
    RowLayout {
        id: row
        anchors { fill: parent; leftMargin: 14; rightMargin: 14; topMargin: 8; bottomMargin: 8 }
        spacing: 8
        LiveDot { visible: root.live; color: Theme.primary }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: root.text
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Theme.secondary
        }
        RowLayout { id: slot; spacing: 6 }
    }
}
