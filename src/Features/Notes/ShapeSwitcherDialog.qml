pragma ComponentBehavior: Bound

import QtQuick
import Velto.Design
import Velto.NotesBody

// The shape switcher: the groups of shapes for this note (ShapeSwitcher
// decides each card's marks), "Version history" and "Regenerate this
// shape". A list builds the grid's lines as they scroll into view, at most
// 400 px of them before it scrolls.
DialogCard {
    id: root
    property ShapeSwitcher switcher: null
    /// Cards a grid line holds.
    property int columns: 2

    cardWidth: 620
    onClose: if (root.switcher) root.switcher.close()

    /// The groups as list lines: each group's label, then its cards in
    /// lines of `columns`.
    readonly property var lines: {
        const out = []
        const groups = root.switcher ? root.switcher.groups : []
        for (let g = 0; g < groups.length; ++g) {
            out.push({kind: "label", title: groups[g].title, first: g === 0, cards: []})
            const cards = groups[g].cards
            for (let i = 0; i < cards.length; i += root.columns)
                out.push({kind: "cards", title: "", first: false, cards: cards.slice(i, i + root.columns)})
        }
        return out
    }

    Column {
        width: parent.width
        spacing: 16

        Column {
            width: parent.width
            spacing: 6
            Text {
                objectName: "switcherTitle"
                text: "Summary shape"
                textFormat: Text.PlainText
                font: Theme.vtHeading
                color: Theme.text
            }
            Text {
                width: parent.width
                text: "Same meeting, different view. Switching never changes the transcript, tasks, or graph."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.vtBody
                color: Theme.secondary
            }
        }

        ListView {
            id: list
            objectName: "shapeGroups"
            width: parent.width
            height: Math.min(contentHeight, 400)
            clip: true
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            model: root.lines
            delegate: Item {
                id: line
                required property var modelData
                width: list.width - 2
                height: modelData.kind === "label" ? label.implicitHeight + 6 + (modelData.first ? 0 : 18)
                                                   : cardsRow.implicitHeight + 8
                DialogLabel {
                    id: label
                    visible: line.modelData.kind === "label"
                    y: line.modelData.first ? 0 : 18
                    text: line.modelData.title
                }
                Row {
                    id: cardsRow
                    visible: line.modelData.kind === "cards"
                    spacing: 8
                    Repeater {
                        model: line.modelData.kind === "cards" ? line.modelData.cards : []
                        delegate: ShapeCard {
                            id: shape
                            required property var modelData
                            objectName: "card-" + shape.modelData.ref
                            width: (line.width - 8 * (root.columns - 1)) / root.columns
                            card: shape.modelData
                            onPick: root.switcher.pick(shape.modelData.ref)
                        }
                    }
                }
            }
        }

        Item {
            width: parent.width
            height: Math.max(historyButton.height, regenerateButton.height)
            VeltoButton {
                id: historyButton
                objectName: "versionHistory"
                x: -10
                text: "Version history"
                symbol: "clock.arrow.circlepath"
                variant: ButtonLook.Ghost
                size: ButtonLook.Small
                onClicked: root.switcher.openVersions()
            }
            VeltoButton {
                id: regenerateButton
                objectName: "regenerateShape"
                visible: root.switcher ? root.switcher.regenerateShown : false
                anchors.right: parent.right
                text: "Regenerate this shape"
                symbol: "arrow.clockwise"
                variant: ButtonLook.Secondary
                size: ButtonLook.Small
                onClicked: root.switcher.regenerate()
            }
        }
    }
}
