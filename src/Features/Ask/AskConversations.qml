import QtQuick
import QtQuick.Controls.Basic
import Velto.Design
import Velto.Shell

// Its rows reach the sheet's ids from the list's Loader; Qt 6.4 refuses to
// load bound components through a Loader, so they stay unbound and the
// linter is told their outer ids resolve.
// qmllint disable unqualified

// The sheet of saved conversations: New chat, the search once the list is
// long, and the conversations by date, each to open, rename or delete.
Rectangle {
    id: root
    /// The sheet (AskConversationsModel).
    property var sheet: null
    /// Whether the host shows the sheet; Escape closes it only then.
    property bool showing: visible
    objectName: "AskConversations"

    /// True while the rename editor has the keys: Escape is its own there.
    property bool editing: false

    implicitWidth: 300
    implicitHeight: 600
    color: Qt.rgba(24 / 255, 24 / 255, 28 / 255, 0.97)

    OverlayKeys {
        showing: root.showing
        escapes: !root.editing
        onEscapePressed: root.sheet.close()
    }

    Hairline {
        vertical: true
        anchors.right: parent.right
        height: parent.height
    }

    Column {
        id: top
        width: parent.width

        Item {
            width: parent.width
            height: 56
            Text {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: "Conversations"
                font: Theme.vtHeading
                color: Theme.text
            }
            VeltoButton {
                objectName: "closeConversations"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                symbol: "xmark"
                symbolSize: 9
                iconOnly: true
                variant: ButtonLook.Ghost
                size: ButtonLook.Small
                ToolTip.text: "Close (esc)"
                ToolTip.visible: hovered
                ToolTip.delay: 500
                onClicked: root.sheet.close()
            }
        }

        VeltoButton {
            id: newChat
            objectName: "newChatButton"
            x: 12
            width: parent.width - 24
            variant: ButtonLook.Secondary
            size: ButtonLook.Small
            // Its label is drawn by its own content.
            Accessible.name: "New chat"
            onClicked: root.sheet.startNew()
            // Always shown, so building it at once (its ids make it so) costs nothing.
            contentItem: Item { // qmllint disable deferred-property-id
                implicitHeight: newRow.implicitHeight
                Row {
                    id: newRow
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "plus"
                        size: 11
                        color: newChat.ink
                    }
                    Text {
                        objectName: "newChatLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: "New chat"
                        font: newChat.font
                        color: newChat.ink
                    }
                }
                Text {
                    objectName: "newChatKeys"
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: "Ctrl+Shift+O"
                    font: Theme.font(10.5, Font.Medium, true)
                    color: Theme.tertiary
                }
            }
        }

        Item {
            visible: root.sheet !== null && root.sheet.searchable
            width: parent.width
            height: visible ? searchBox.height + 10 : 0
            Rectangle {
                id: searchBox
                objectName: "searchBox"
                x: 12
                y: 10
                width: parent.width - 24
                height: searchRow.implicitHeight + 14
                radius: 9
                color: Theme.fill
                border.width: search.activeFocus ? 1 : 0
                border.color: Theme.alpha(Theme.primary, 0.7)
                Row {
                    id: searchRow
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 20
                    spacing: 8
                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "magnifyingglass"
                        size: 11
                        color: Theme.tertiary
                    }
                    TextField {
                        id: search
                        objectName: "searchField"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 19 - (clear.visible ? clear.width + 8 : 0)
                        padding: 0
                        background: Item {}
                        placeholderText: "Search conversations"
                        placeholderTextColor: Theme.tertiary
                        font: Theme.vtBody
                        color: Theme.text
                        text: root.sheet ? root.sheet.query : ""
                        onTextEdited: root.sheet.query = text
                    }
                    MouseArea {
                        id: clear
                        objectName: "clearSearch"
                        visible: root.sheet !== null && root.sheet.query !== ""
                        anchors.verticalCenter: parent.verticalCenter
                        width: 14
                        height: 14
                        onClicked: root.sheet.query = ""
                        SymbolImage {
                            anchors.centerIn: parent
                            symbol: "xmark.circle.fill"
                            size: 12
                            color: Theme.tertiary
                        }
                    }
                }
            }
        }
    }

    Item {
        anchors.top: top.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true

        Column {
            objectName: "skeleton"
            visible: root.sheet !== null && root.sheet.content === "skeleton"
            x: 8
            y: 12
            width: parent.width - 16
            Repeater {
                model: 5
                Item {
                    width: parent.width
                    height: 36
                    Rectangle {
                        y: 3
                        width: parent.width
                        height: 30
                        radius: 8
                        color: Theme.fill
                    }
                }
            }
        }

        Text {
            objectName: "listText"
            visible: root.sheet !== null && ["failure", "empty", "noMatch"].includes(root.sheet.content)
            x: 20
            y: 24
            width: parent.width - 40
            textFormat: Text.PlainText
            text: root.sheet ? root.sheet.contentText : ""
            font: Theme.vtCaption
            color: root.sheet && root.sheet.content === "failure" ? Theme.secondary : Theme.tertiary
            wrapMode: Text.Wrap
        }

        ListView {
            id: list
            objectName: "threadList"
            visible: root.sheet !== null && root.sheet.content === "groups"
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            topMargin: 12
            bottomMargin: 12
            spacing: 2
            boundsBehavior: Flickable.StopAtBounds
            model: root.sheet ? root.sheet.rows : null
            delegate: Loader {
                id: entry
                required property var look
                width: list.width
                sourceComponent: look.kind === "label" ? labelRow
                               : root.sheet.renaming === look.id ? editorRow : threadRow
            }
        }
    }

    Component {
        id: labelRow
        Item {
            id: label
            // The list's row that made this one, with the look it shows.
            readonly property var entry: parent
            implicitHeight: groupLabel.implicitHeight + 14
            GroupLabel {
                id: groupLabel
                x: 10
                y: 10
                text: label.entry ? label.entry.look.text : ""
            }
        }
    }
    Component {
        id: threadRow
        ThreadRow {
            // The list's row that made this one, with the look it shows.
            readonly property var entry: parent
            look: entry ? entry.look : ({})
            onPick: root.sheet.pick(look.id)
            onRename: root.sheet.startRename(look.id)
            onRemove: root.sheet.remove(look.id)
        }
    }
    Component {
        id: editorRow
        Rectangle {
            implicitHeight: 34
            radius: 8
            color: Theme.fill
            border.width: 1
            border.color: Theme.alpha(Theme.primary, 0.7)
            TextField {
                id: editor
                objectName: "renameField"
                x: 10
                width: parent.width - 20
                anchors.verticalCenter: parent.verticalCenter
                padding: 0
                background: Item {}
                placeholderText: "Title"
                placeholderTextColor: Theme.tertiary
                font: Theme.vtLabel
                color: Theme.text
                text: root.sheet.newTitle
                onTextEdited: root.sheet.newTitle = text
                onActiveFocusChanged: root.editing = activeFocus
                Component.onCompleted: forceActiveFocus()
                Component.onDestruction: root.editing = false
                Keys.onReturnPressed: root.sheet.commitRename()
                Keys.onEnterPressed: root.sheet.commitRename()
                Keys.onEscapePressed: root.sheet.cancelRename()
            }
        }
    }
}
