import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velto.Design

// One row of "People with access": avatar, name over its second line, the
// role, and the remove button when the row offers one.
RowLayout {
    id: root
    /// "owner" for the signed-in user, else the grant's id.
    property string key: ""
    property string initials: ""
    property bool lit: false
    property string name: ""
    property string line: ""
    property string role: ""
    property bool removable: false
    property string tip: ""
    signal removeAsked(string key)

    spacing: 10
    PersonCircle {
        initials: root.initials
        lit: root.lit
        size: 30
    }
    Column {
        Layout.fillWidth: true
        spacing: 1
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: root.name
            font: Theme.vtBody
            color: Theme.text
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            visible: text !== ""
            text: root.line
            font: Theme.vtCaption
            color: Theme.tertiary
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
    Text {
        textFormat: Text.PlainText
        visible: root.key !== "owner"
        text: root.role
        font: Theme.vtCaption
        color: Theme.tertiary
    }
    VeltoButton {
        objectName: "removePerson"
        visible: root.removable
        symbol: "trash"
        iconOnly: true
        variant: ButtonLook.Ghost
        size: ButtonLook.Small
        ToolTip.text: root.tip
        ToolTip.visible: hovered
        ToolTip.delay: 500
        onClicked: root.removeAsked(root.key)
    }
}
