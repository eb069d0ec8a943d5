import QtQuick
import QtQuick.Controls.Basic
import Velto.Design

// The question field: plain text that grows with its lines (the box clamps
// it), Return sends, Shift or Alt with Return breaks the line, Escape stops;
// pasted or dropped files go to the composer instead of the text.
Flickable {
    id: root
    /// The composer's state (AskComposer).
    property var composer: null
    property alias field: area
    property string lastToken: ""

    contentWidth: width
    contentHeight: area.height
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.VerticalFlick
    interactive: contentHeight > height
    ScrollBar.vertical: ScrollBar { policy: root.contentHeight > root.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

    function measure() {
        if (root.composer)
            root.composer.measured = Math.ceil(area.contentHeight) + 2
    }
    function reportFocus() {
        if (root.composer)
            root.composer.focusChanged(area.activeFocus)
    }
    function takeToken() {
        const token = root.composer ? root.composer.focusToken : ""
        if (token === "" || token === root.lastToken)
            return
        root.lastToken = token
        // Only a field that is shown in a window takes the focus; a token
        // seen while it is not is spent all the same.
        Qt.callLater(() => {
            if (root.Window.window && root.visible)
                area.forceActiveFocus()
        })
    }
    function paste() {
        if (!root.composer || !root.composer.pasteFiles())
            area.paste()
    }
    // Keeps the caret in view as the text scrolls inside the clamp.
    function ensureVisible(r) {
        if (contentY >= r.y)
            contentY = r.y
        else if (contentY + height <= r.y + r.height)
            contentY = r.y + r.height - height
    }

    TextArea {
        id: area
        objectName: "composerField"
        width: root.width
        padding: 0
        topPadding: 1
        bottomPadding: 1
        background: null
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        font: Theme.font(14)
        color: "white"
        selectionColor: Theme.alpha(Theme.primary, 0.45)
        selectByMouse: true
        persistentSelection: false
        Accessible.name: "Message Velto"
        text: root.composer ? root.composer.text : ""

        onTextChanged: {
            if (root.composer && root.composer.text !== text)
                root.composer.text = text
            // The linter of this Qt reads Qt.callLater as a value.
            Qt.callLater(root.measure) // qmllint disable type
        }
        // The linter of this Qt reads Qt.callLater as a value.
        onContentHeightChanged: Qt.callLater(root.measure) // qmllint disable type
        onWidthChanged: Qt.callLater(root.measure) // qmllint disable type
        onActiveFocusChanged: Qt.callLater(root.reportFocus) // qmllint disable type
        onCursorRectangleChanged: root.ensureVisible(cursorRectangle)

        Keys.onPressed: event => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                if (event.modifiers & (Qt.ShiftModifier | Qt.AltModifier))
                    area.insert(area.cursorPosition, "\n")
                else if (root.composer)
                    root.composer.submit()
                event.accepted = true
            } else if (event.key === Qt.Key_Escape) {
                if (root.composer)
                    root.composer.escape()
                event.accepted = true
            } else if (event.matches(StandardKey.Paste)
                       || (event.key === Qt.Key_Insert && (event.modifiers & Qt.ShiftModifier))) {
                root.paste()
                event.accepted = true
            }
        }

        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: menu.popup()
        }
        Menu {
            id: menu
            MenuItem { text: "Cut"; enabled: area.selectedText !== ""; onTriggered: area.cut() }
            MenuItem { text: "Copy"; enabled: area.selectedText !== ""; onTriggered: area.copy() }
            MenuItem { objectName: "menuPaste"; text: "Paste"; onTriggered: root.paste() }
            MenuItem { text: "Select All"; onTriggered: area.selectAll() }
        }
    }

    DropArea {
        anchors.fill: parent
        onDropped: drop => {
            if (root.composer && drop.hasUrls && root.composer.dropFiles(drop.urls)) {
                drop.acceptProposedAction()
                return
            }
            if (drop.hasText) {
                area.insert(area.cursorPosition, drop.text)
                drop.acceptProposedAction()
            }
        }
    }

    Connections {
        target: root.composer
        function onTextChanged() {
            if (area.text !== root.composer.text) {
                area.text = root.composer.text
                area.cursorPosition = area.length
            }
        }
        function onFocusTokenChanged() { root.takeToken() }
    }
    Component.onCompleted: takeToken()
}
