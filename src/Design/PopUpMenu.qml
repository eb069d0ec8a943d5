import QtQuick
import QtQuick.Controls.Basic
import Velto.Controls as Plain
import Velto.Design

// The menu PopUp.show opens at the pointer (showUnder: under a picker's
// box): rows as C++ decided them, actions from the caller's items. Removes
// itself once closed.
Menu {
    id: menu
    property var entries: []
    property var rows: []

    palette.window: Theme.dialogFill
    palette.base: Theme.dialogFill
    palette.windowText: Theme.text
    palette.text: Theme.text
    palette.buttonText: Theme.text
    palette.highlight: Theme.primary
    palette.highlightedText: Theme.text
    palette.mid: Theme.tertiary
    palette.light: Theme.dialogFill
    palette.dark: Theme.secondary

    background: Rectangle {
        implicitWidth: 200
        color: Theme.dialogFill
        radius: 8
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }

    Component {
        id: separatorRow
        MenuSeparator {}
    }
    Component {
        id: entryRow
        // Rows carry note titles and members' addresses: the plain row
        // shows them as they are.
        Plain.MenuItem {
            property int entry: -1
            property bool header: false
            font: header ? Theme.font(11, Font.DemiBold) : Theme.vtBody
            onTriggered: (menu as PopUpMenu).run(entry)
        }
    }

    // The chosen entry runs once the menu has closed, so an action that
    // opens a dialog (which may run its own loop) never has the menu drawn
    // behind it.
    property var chosen: null
    function run(i) {
        const e = menu.entries[i]
        if (e && typeof e.action === "function")
            menu.chosen = e.action
        menu.close()
    }

    function openAtPointer() {
        fill()
        menu.popup()
    }

    /// Opens at (x, y) of the window's content, at least `minWidth` wide.
    function openAt(x: real, y: real, minWidth: real) {
        fill()
        menu.width = Math.max(menu.implicitWidth, minWidth)
        menu.popup(x, y)
    }

    function fill() {
        for (let i = 0; i < rows.length; ++i) {
            const r = rows[i]
            if (r.kind === "separator") {
                menu.addItem(separatorRow.createObject(null))
                continue
            }
            menu.addItem(entryRow.createObject(null, {
                entry: i,
                header: !r.choosable,
                text: r.title,
                enabled: r.choosable,
                checkable: r.checked,
                checked: r.checked,
                "icon.source": r.icon,
                "icon.color": Theme.text,
                "icon.width": 15,
                "icon.height": 15
            }))
        }
    }

    onClosed: {
        const action = menu.chosen
        menu.chosen = null
        menu.destroy()
        if (action)
            action()
    }
}
