import QtQuick
import QtQuick.Controls
import Velto.Design

// A word the service knows: the word written, "for" the form it hears when
// it has one, and a remove button while the pointer is over the chip.
Rectangle {
    id: root
    /// {id, shown, heardAs}.
    property var word: ({})
    signal remove()

    readonly property bool hovering: hover.hovered
    implicitWidth: row.implicitWidth + 20
    implicitHeight: 26
    radius: height / 2
    color: Qt.rgba(1, 1, 1, hovering ? 0.12 : 0.08)
    Behavior on color {
        enabled: !Theme.reduceMotion
        ColorAnimation { duration: 120 }
    }

    HoverHandler { id: hover }

    Row {
        id: row
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Text {
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: root.word.shown ?? ""
            font: Theme.vtCaption
            color: Theme.secondary
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: text !== ""
            textFormat: Text.PlainText
            text: root.word.heardAs ?? ""
            font: Theme.vtCaption
            color: Theme.tertiary
        }
        AbstractButton {
            objectName: "wordRemove"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.hovering
            width: 14
            height: 14
            Accessible.name: "Remove"
            contentItem: SymbolImage { symbol: "xmark"; size: 9; color: Theme.secondary }
            background: null
            ToolTip.text: "Remove"
            ToolTip.visible: hovered
            ToolTip.delay: 500
            onClicked: root.remove()
        }
    }
}
