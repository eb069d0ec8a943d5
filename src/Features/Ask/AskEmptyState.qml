pragma ComponentBehavior: Bound
import QtQuick
import Velto.Design

// Before the first question: the mark, a greeting, the title, a promise and
// the starters, two to a row.
Column {
    id: root
    /// A note's title chooses the note variant; null for the page.
    property var noteTitle: null
    property string greeting: ""
    property var starters: []
    signal pick(string prompt)

    readonly property bool noteVariant: noteTitle !== null && noteTitle !== undefined

    Item {
        width: root.width
        height: 44
        Rectangle {
            visible: root.noteVariant
            anchors.horizontalCenter: parent.horizontalCenter
            width: 44
            height: 44
            radius: 12
            color: Theme.fill
            SymbolImage { anchors.centerIn: parent; symbol: "doc.text"; size: 18; color: Theme.secondary }
        }
        VeltoMark {
            visible: !root.noteVariant
            anchors.centerIn: parent
            size: 40
            color: Theme.text
        }
    }
    Item { width: 1; height: 20 }
    Text {
        textFormat: Text.PlainText
        objectName: "greeting"
        width: root.width
        horizontalAlignment: Text.AlignHCenter
        text: root.greeting
        font: Theme.vtCaption
        color: Theme.tertiary
    }
    Item { width: 1; height: 6 }
    Text {
        objectName: "title"
        width: root.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: root.noteVariant ? root.noteTitle : "What would you like to know?"
        textFormat: Text.PlainText
        font: Theme.font(24, Font.Bold)
        color: Theme.text
    }
    Item { width: 1; height: 8 }
    Text {
        textFormat: Text.PlainText
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(440, root.width)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        lineHeightMode: Text.FixedHeight
        lineHeight: fontInfo.pixelSize * 1.25 + 3
        text: root.noteVariant ? "Answers come only from this note, quoted back with the parts they came from."
                               : "Velto reads across every meeting you've captured, and every claim it makes links to the note it came from."
        font: Theme.vtBody
        color: Theme.secondary
    }
    Item { width: 1; height: 28 }
    Grid {
        id: grid
        objectName: "starters"
        anchors.horizontalCenter: parent.horizontalCenter
        readonly property real cell: (width - 10) / 2
        width: Math.min(560, root.width)
        columns: 2
        spacing: 10
        Repeater {
            model: root.starters
            StarterCard {
                id: starter
                required property var modelData
                width: grid.cell
                symbol: starter.modelData.symbol
                label: starter.modelData.label
                onPicked: root.pick(starter.modelData.prompt)
            }
        }
    }
}
