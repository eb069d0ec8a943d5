import QtQuick
import Velto.Design

// The command palette over the shell until its full window arrives: the
// search field and the grouped items the palette store lists, the selected
// one lit. The store takes Return, the arrows, Escape, Ctrl+C and Ctrl+K
// while it is open; a click outside closes.
Item {
    id: root
    property var app: null
    signal close()

    readonly property var store: root.app ? root.app.command : null

    objectName: "CommandPalette"

    MouseArea {
        anchors.fill: parent
        onClicked: root.close()
    }
    Rectangle {
        id: card
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.round(parent.height * 0.14)
        width: Math.min(620, parent.width - 80)
        height: Math.min(460, parent.height - y - 40)
        radius: 16
        color: Theme.dialogFill
        border.color: Theme.hairline
        MouseArea { anchors.fill: parent }

        Field {
            id: search
            objectName: "paletteSearch"
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
            placeholder: "Search notes, dictations, actions and settings"
            text: root.store ? root.store.query : ""
            focus: true
            onTextEdited: if (root.store) root.store.query = text
            Component.onCompleted: forceActiveFocus()
        }
        Text {
            id: status
            anchors { left: parent.left; right: parent.right; top: search.bottom; margins: 12 }
            textFormat: Text.PlainText
            font: Theme.vtCaption
            color: Theme.tertiary
            text: !root.store ? "" : root.store.searchError !== "" ? root.store.searchError
                                   : root.store.searching ? "Searching…" : root.store.notice
            height: text === "" ? 0 : implicitHeight
        }
        ListView {
            id: list
            objectName: "paletteList"
            anchors { left: parent.left; right: parent.right; top: status.bottom; bottom: parent.bottom; margins: 12 }
            clip: true
            model: root.store ? root.store.rows : []
            delegate: Item {
                required property var modelData
                width: ListView.view.width
                height: modelData.heading ? 26 : 36
                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    visible: !parent.modelData.heading && parent.modelData.selected
                    color: Theme.alpha(Theme.primary, 0.22)
                }
                Text {
                    anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
                    width: parent.width * 0.62
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: parent.modelData.heading ? parent.modelData.label : parent.modelData.title
                    font: parent.modelData.heading ? Theme.vtCaption : Theme.vtBody
                    color: parent.modelData.heading ? Theme.tertiary : Theme.text
                }
                Text {
                    anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
                    width: parent.width * 0.34
                    horizontalAlignment: Text.AlignRight
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    visible: !parent.modelData.heading
                    text: parent.modelData.heading ? "" : parent.modelData.detail
                    font: Theme.vtCaption
                    color: Theme.secondary
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: !parent.modelData.heading
                    hoverEnabled: true
                    onEntered: if (root.store) root.store.selectId(parent.modelData.id)
                }
            }
        }
    }
}
