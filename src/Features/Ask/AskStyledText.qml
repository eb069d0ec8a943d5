import QtQuick
import Velto.Design
import Velto.Ask

// One block text of an answer, styled in C++ and drawn by a read-only text
// item; a click on a link goes to the host (citations) or the browser.
TextEdit {
    id: root
    /// The views' system services.
    property var kit: null
    property string markdown: ""
    property var known: []
    property int focusNumber: -1
    property real size: 13.5
    property color ink: Theme.alpha(Theme.text, 0.92)
    property bool struck: false
    property int weight: Font.Normal
    /// Extra space between lines, in points.
    property real lineGap: 4
    signal cite(int number)

    readOnly: true
    selectByMouse: true
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.RichText
    // Read as the words it shows, not as an empty field.
    Accessible.role: Accessible.StaticText
    Accessible.name: styler.plain
    color: ink
    selectionColor: Theme.alpha(Theme.primary, 0.45)
    font: Theme.font(size, weight)
    // QTextDocument spaces lines by its own metrics; this adds the rest.
    topPadding: 0
    bottomPadding: 0

    AskRichText {
        id: styler
        document: root.textDocument
        markdown: root.markdown
        known: root.known
        focus: root.focusNumber
        size: root.size
        color: root.ink
        accent: Theme.primary
        strong: Theme.text
        struck: root.struck
        weight: root.weight
    }

    // The text item empties its document as it completes.
    Component.onCompleted: styler.refresh()

    onLinkActivated: link => {
        const n = root.kit ? root.kit.follow(link) : -1
        if (n >= 0)
            root.cite(n)
    }
    HoverHandler {
        cursorShape: root.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor
    }
}
