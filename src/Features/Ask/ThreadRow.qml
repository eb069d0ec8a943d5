import QtQuick
import QtQuick.Controls.Basic
import Velto.Design

// One saved conversation: its icon, title and note or entity, the active
// marker, and a More menu (also on a secondary click) to rename or delete.
Item {
    id: root
    /// AskThreads::rowLook.
    property var look: ({})
    signal pick()
    signal rename()
    signal remove()

    readonly property bool active: look.active ?? false
    readonly property var menu: [PopUp.item("Rename", "", false, () => root.rename()),
                                 PopUp.item("Delete", "", false, () => root.remove())]

    implicitWidth: 284
    implicitHeight: Math.max(16, texts.implicitHeight) + 14

    HoverHandler { id: hover }
    MouseArea {
        objectName: "threadPick"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse => mouse.button === Qt.RightButton ? PopUp.show(root.menu, root) : root.pick()
    }

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: root.active ? Qt.rgba(1, 1, 1, 0.08) : hover.hovered ? Qt.rgba(1, 1, 1, 0.05) : "transparent"
    }
    Rectangle {
        objectName: "activeMarker"
        visible: root.active
        x: -1
        anchors.verticalCenter: parent.verticalCenter
        width: 2.5
        height: 16
        radius: 1.25
        color: Theme.primary
    }

    Item {
        id: icon
        x: 10
        width: 16
        height: parent.height
        SymbolImage {
            anchors.centerIn: parent
            symbol: root.look.icon ?? "bubble.left"
            size: 11.5
            color: root.active ? Theme.text : Theme.tertiary
        }
    }
    Column {
        id: texts
        x: icon.x + icon.width + 10
        anchors.verticalCenter: parent.verticalCenter
        width: more.x - 4 - x
        spacing: 1
        Text {
            width: parent.width
            textFormat: Text.PlainText
            text: root.look.title ?? ""
            font: Theme.vtLabel
            color: root.active ? Theme.text : Theme.alpha(Theme.text, 0.85)
            elide: Text.ElideRight
        }
        Text {
            visible: text !== ""
            width: parent.width
            textFormat: Text.PlainText
            text: root.look.second ?? ""
            font: Theme.vtCaption
            color: Theme.tertiary
            elide: Text.ElideRight
        }
    }
    VeltoButton {
        id: more
        objectName: "threadMore"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        symbol: "ellipsis"
        symbolSize: 11
        iconOnly: true
        variant: ButtonLook.Ghost
        size: ButtonLook.Small
        opacity: hover.hovered || root.active ? 1 : 0
        ToolTip.text: "More"
        ToolTip.visible: hovered
        ToolTip.delay: 500
        onClicked: PopUp.show(root.menu, more)
    }
}
