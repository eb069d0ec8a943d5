import QtQuick
import QtQuick.Layouts
import Velto.Design

// A 1 px divider, horizontal or vertical, as long as its container offers.
Rectangle {
    property bool vertical: false
    color: Theme.hairline
    implicitWidth: vertical ? 1 : (parent ? parent.width : 0)
    implicitHeight: vertical ? (parent ? parent.height : 0) : 1
    Layout.fillWidth: !vertical
    Layout.fillHeight: vertical
}
