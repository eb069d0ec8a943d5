import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Velto.Design

// The list's search: every keystroke goes to the page at once. Escape
// empties it and gives the focus up; the clear button empties it only.
Rectangle {
    id: root
    property string query: ""
    /// The clear button shows (any text, spaces included).
    property bool clearable: false
    signal edited(string query)

    implicitHeight: 32
    implicitWidth: 240
    radius: 9
    color: Theme.fill
    border.width: 1
    border.color: field.activeFocus ? Theme.alpha(Theme.primary, 0.7) : Theme.hairline

    Row {
        x: 10
        width: root.width - 20
        height: root.height
        spacing: 8
        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            symbol: "magnifyingglass"
            size: 11
            color: Theme.tertiary
        }
        T.TextField {
            id: field
            objectName: "searchField"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 19 - (clear.visible ? clear.width + 8 : 0)
            height: root.height
            verticalAlignment: TextInput.AlignVCenter
            padding: 0
            font: Theme.vtBody
            color: Theme.text
            selectionColor: Theme.alpha(Theme.primary, 0.6)
            selectedTextColor: Theme.text
            text: root.query
            onTextEdited: root.edited(text)
            Keys.onEscapePressed: {
                root.edited("")
                field.focus = false
            }
            Text {
                anchors.fill: parent
                verticalAlignment: Text.AlignVCenter
                visible: field.text === "" && field.preeditText === ""
                textFormat: Text.PlainText
                text: "Search tasks"
                font: field.font
                color: Theme.tertiary
                elide: Text.ElideRight
            }
        }
        T.AbstractButton {
            id: clear
            objectName: "clearSearch"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.clearable
            focusPolicy: Qt.NoFocus
            implicitWidth: 14
            implicitHeight: 14
            hoverEnabled: true
            ToolTip.text: "Clear search"
            ToolTip.visible: clear.hovered
            ToolTip.delay: 500
            contentItem: SymbolImage {
                symbol: "xmark.circle.fill"
                size: 11
                color: Theme.tertiary
            }
            background: null
            onClicked: root.edited("")
        }
    }
}
