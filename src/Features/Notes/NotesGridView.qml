pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Velto.Design
import Velto.NotesPage

// The notes grid: a ListView of rows (section headers, the recordings on
// this computer, the status block, lines of cards), so only the rows in
// view build their cards.
ListView {
    id: root
    property NotesPageModel page: null

    model: page ? page.grid : null
    boundsBehavior: Flickable.StopAtBounds
    reuseItems: true
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOff }

    delegate: Item {
        id: row
        required property int index
        required property string kind
        required property string title
        required property int gap
        required property string statusTitle
        required property string statusDetail
        required property string statusButton
        required property string statusKind
        required property var cards
        required property var localRows

        width: ListView.view ? ListView.view.width : 0
        height: gap + body.height

        Item {
            id: body
            y: row.gap
            width: parent.width
            height: row.kind === "header" ? headerRow.height
                  : row.kind === "local" ? localBox.implicitHeight
                  : row.kind === "status" ? statusBox.height
                  : 220

            Item {
                id: headerRow
                visible: row.kind === "header"
                width: parent.width
                height: visible ? headerText.implicitHeight : 0
                Text {
                    id: headerText
                    text: row.title
                    textFormat: Text.PlainText
                    font: Theme.vtLabel
                    color: Theme.secondary
                }
                Hairline {
                    x: headerText.implicitWidth + 14
                    width: parent.width - x
                    anchors.verticalCenter: headerText.verticalCenter
                }
            }

            LocalRecordingsBox {
                id: localBox
                visible: row.kind === "local"
                width: parent.width
                rows: row.kind === "local" ? row.localRows : []
                onRetry: (id) => root.page.retryUpload(id)
                onReveal: (id) => root.page.revealRecording(id)
            }

            Rectangle {
                id: statusBox
                visible: row.kind === "status"
                width: parent.width
                height: !visible ? 0 : row.statusKind === "loading" ? loadingRow.height + 56 : message.implicitHeight + 112
                radius: 14
                color: row.statusKind === "loading" ? "transparent"
                       : Qt.rgba(Theme.fill.r, Theme.fill.g, Theme.fill.b, Theme.fill.a * 0.6)
                border.width: row.statusKind === "loading" ? 0 : 1
                border.color: Theme.hairline

                Row {
                    id: loadingRow
                    visible: row.statusKind === "loading"
                    y: 28
                    spacing: 10
                    Spinner { anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.statusTitle
                        textFormat: Text.PlainText
                        font: Theme.vtBody
                        color: Theme.secondary
                    }
                }
                Column {
                    id: message
                    visible: row.statusKind !== "loading"
                    anchors.centerIn: parent
                    width: Math.min(380, parent.width - 32)
                    spacing: 8
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: row.statusTitle
                        textFormat: Text.PlainText
                        font: Theme.vtHeading
                        color: Theme.text
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: row.kind === "status" && row.statusTitle === "Could not load your notes."
                              ? (root.page ? root.page.loadError : "") : row.statusDetail
                        textFormat: Text.PlainText
                        font: Theme.vtBody
                        color: Theme.secondary
                    }
                    Item { width: 1; height: 8; visible: row.statusButton !== "" }
                    VeltoButton {
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: row.statusButton !== ""
                        text: row.statusButton
                        variant: ButtonLook.Secondary
                        size: ButtonLook.Small
                        onClicked: row.statusButton === "Clear" ? root.page.clearSearch() : root.page.retryLoad()
                    }
                }
            }

            Row {
                id: cardRow
                visible: row.kind === "cards"
                spacing: 16
                readonly property int columns: Math.max(1, Math.floor((parent.width + 16) / (290 + 16)))
                Repeater {
                    model: row.kind === "cards" ? row.cards : []
                    delegate: NoteCardView {
                        id: cardItem
                        required property var modelData
                        width: (body.width - 16 * (cardRow.columns - 1)) / cardRow.columns
                        card: cardItem.modelData
                        // A card reached by Tab scrolls into view.
                        onActiveFocusChanged: if (activeFocus) root.positionViewAtIndex(row.index, ListView.Contain)
                        onOpened: root.page.menuAction(cardItem.modelData.id, "open")
                        onMenuAsked: (x, y) => {
                            cardMenu.noteId = cardItem.modelData.id
                            cardMenu.entries = root.page.menu(cardItem.modelData.id)
                            cardMenu.popup()
                        }
                    }
                }
            }
        }
    }

    Menu {
        id: cardMenu
        property string noteId: ""
        property var entries: []
        function has(key) {
            for (let i = 0; i < entries.length; ++i)
                if (entries[i].key === key)
                    return true
            return false
        }
        function titleOf(key) {
            for (let i = 0; i < entries.length; ++i)
                if (entries[i].key === key)
                    return entries[i].title
            return ""
        }
        MenuItem { text: "Rename"; onTriggered: root.page.menuAction(cardMenu.noteId, "rename") }
        MenuItem { text: "Copy notes"; onTriggered: root.page.menuAction(cardMenu.noteId, "copy") }
        MenuItem {
            visible: cardMenu.has("reveal")
            height: visible ? implicitHeight : 0
            text: cardMenu.titleOf("reveal")
            onTriggered: root.page.menuAction(cardMenu.noteId, "reveal")
        }
        MenuItem { text: cardMenu.titleOf("web"); onTriggered: root.page.menuAction(cardMenu.noteId, "web") }
        MenuSeparator {}
        MenuItem { text: "Delete"; onTriggered: root.page.menuAction(cardMenu.noteId, "delete") }
    }
}
