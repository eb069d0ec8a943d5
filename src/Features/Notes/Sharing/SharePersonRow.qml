import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velto.Design

// One row of "People with access": avatar, name over its second line, the
// role, and the remove button when the row offers one.
RowLayout {
    id: root
    /// {key, initials, lit, name, line, role, removable, tip}
    property var row: ({})
    signal removeAsked(string key)

    spacing: 10
    PersonCircle {
        initials: root.row.initials || ""
        lit: root.row.lit === true
        size: 30
    }
    Column {
        Layout.fillWidth: true
        spacing: 1
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: root.row.name || ""
            font: Theme.vtBody
            color: Theme.text
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            visible: text !== ""
            text: root.row.line || ""
            font: Theme.vtCaption
            color: Theme.tertiary
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
    Text {
        textFormat: Text.PlainText
        visible: root.row.key !== "owner"
        text: root.row.role || ""
        font: Theme.vtCaption
        color: Theme.tertiary
    }
    VeltoButton {
        objectName: "removePerson"
        visible: root.row.removable === true
        symbol: "trash"
        iconOnly: true
        variant: ButtonLook.Ghost
        size: ButtonLook.Small
        ToolTip.text: root.row.tip || ""
        ToolTip.visible: hovered
        ToolTip.delay: 500
        onClicked: root.removeAsked(root.row.key)
    }
}
