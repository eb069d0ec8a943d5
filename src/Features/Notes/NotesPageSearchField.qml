import QtQuick
import QtQuick.Controls
import Velto.Design
import Velto.NotesPage

// The notes page's search box.
Rectangle {
    id: root
    property NotesPageModel page: null
    readonly property alias field: input

    implicitWidth: 260
    implicitHeight: input.implicitHeight + 16
    radius: 9
    color: Theme.fill
    border.width: 1
    border.color: input.activeFocus ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.7) : "transparent"
    ToolTip.visible: hover.hovered
    ToolTip.text: "Search notes (" + shortcutText.nativeText + ")"
    ToolTip.delay: 600

    Shortcut { id: shortcutText; sequence: "Ctrl+F"; enabled: false }
    HoverHandler { id: hover }

    Text {
        id: glass
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        text: "\u2315"
        font.pixelSize: 11
        color: Theme.tertiary
    }
    TextField {
        id: input
        objectName: "notesSearch"
        x: glass.x + glass.width + 8
        width: parent.width - x - (esc.visible ? esc.width + 18 : 10)
        anchors.verticalCenter: parent.verticalCenter
        background: null
        padding: 0
        placeholderText: "Search notes"
        font: Theme.vtBody
        color: Theme.text
        text: root.page ? root.page.query : ""
        onTextEdited: if (root.page) root.page.query = text
        onActiveFocusChanged: if (root.page) root.page.searchFocus = activeFocus
        Keys.onEscapePressed: {
            if (root.page)
                root.page.clearSearch()
            input.focus = false
        }
    }
    Text {
        id: esc
        visible: root.page ? root.page.searching : false
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: "esc"
        font.pixelSize: 11
        font.weight: Font.Medium
        color: Theme.tertiary
        TapHandler {
            onTapped: {
                if (root.page)
                    root.page.clearSearch()
                input.focus = false
            }
        }
    }
    Connections {
        target: root.page
        function onSearchFocusRequestChanged() { input.forceActiveFocus() }
    }
}
