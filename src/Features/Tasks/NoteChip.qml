import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Velto.Design
import Velto.Tasks

// The chip naming a task's note; a click opens the note.
T.AbstractButton {
    id: root
    /// The note's title; null or undefined for none.
    property var title: null
    readonly property string shownTitle: TaskViews.noteChipTitle(root.title)
    signal open()

    hoverEnabled: true
    implicitHeight: 22
    // From the title's own width: the row shrinks with the chip, which would
    // shrink the chip again.
    implicitWidth: doc.width + 5 + label.implicitWidth + 18
    ToolTip.text: "Open " + root.shownTitle
    ToolTip.visible: root.hovered
    ToolTip.delay: 500
    Accessible.name: "Open " + root.shownTitle

    background: Rectangle {
        radius: height / 2
        color: Theme.fill
    }
    // Always shown, so building it at once (its ids make it so) costs nothing.
    contentItem: Item { // qmllint disable deferred-property-id
        Row {
            id: row
            x: 9
            width: Math.min(implicitWidth, root.width - 18)
            anchors.verticalCenter: parent.verticalCenter
            spacing: 5
            SymbolImage {
                id: doc
                anchors.verticalCenter: parent.verticalCenter
                symbol: "doc.text"
                size: 10.5
                color: label.color
            }
            Text {
                id: label
                objectName: "noteChipTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, Math.max(0, root.width - 18 - doc.width - 5))
                textFormat: Text.PlainText
                text: root.shownTitle
                maximumLineCount: 1
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                font: Theme.font(11, Font.Medium)
                color: root.hovered ? Theme.text : Theme.secondary
            }
        }
    }
    onClicked: root.open()

    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    FocusRing {
        shown: root.visualFocus
        cornerRadius: height / 2
    }
}
