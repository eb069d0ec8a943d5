import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Velto.Design

// A compact picker: the chosen option's label in a rounded field; a click
// opens a menu of every option. The page changes `value` in `onPick`.
T.AbstractButton {
    id: root
    property string value: ""
    /// The choices, in menu order: [{id, label}, ...].
    property var options: []
    /// A fixed width; negative: fill the width offered.
    property real pillWidth: -1
    signal pick(string id)

    implicitWidth: pillWidth >= 0 ? pillWidth : row.implicitWidth + 24
    implicitHeight: 32
    Layout.fillWidth: pillWidth < 0
    font: Theme.font(12, Font.Medium)

    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    background: Rectangle {
        radius: 9
        color: Theme.fill
        border.width: 1
        border.color: Theme.hairline
        FocusRing {
            shown: root.visualFocus
            cornerRadius: 9
        }
    }
    contentItem: Item {}

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 6
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: Looks.menuPillText(root.value, root.options)
            font: root.font
            color: root.enabled ? Theme.text : Theme.tertiary
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        SymbolImage {
            symbol: "chevron.up.chevron.down"
            size: 8
            color: Theme.tertiary
        }
    }

    onClicked: {
        const rows = Looks.menuPillRows(root.value, root.options)
        const items = rows.map(r => PopUp.item(r.title, "", r.checked, () => root.pick(r.id)))
        PopUp.showUnder(items, root)
    }
}
