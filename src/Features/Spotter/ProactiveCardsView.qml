pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velto.Spotter

// What Spotter put up on its own, inside the panel: the unopened offers as
// chips, then the answers (and opened offers) as cards in a scrolling list.
// With a cap the list is as tall as its cards up to the cap; without one it
// takes all the height it is given. Every control sends one choice to the
// model with the card's id.
ColumnLayout {
    id: root
    required property ProactiveCardsModel model
    /// The greatest height of the answer list; negative for none.
    property real cap: -1
    spacing: 8

    Repeater {
        model: root.model ? root.model.offers : null
        delegate: ProactiveOfferChip {
            id: chip
            Layout.fillWidth: true
            onOpen: root.model.open(chip.look.id)
            onDismiss: root.model.dismiss(chip.look.id)
        }
    }

    Flickable {
        id: list
        objectName: "proactiveAnswerList"
        visible: root.model !== null && root.model.answers.count > 0
        Layout.fillWidth: true
        Layout.fillHeight: root.cap < 0
        Layout.preferredHeight: root.cap < 0 ? -1 : Math.min(contentHeight, root.cap)
        implicitHeight: Math.min(contentHeight, root.cap < 0 ? contentHeight : root.cap)
        clip: true
        contentWidth: width
        contentHeight: cards.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        Column {
            id: cards
            width: list.width
            spacing: 8
            Repeater {
                model: root.model ? root.model.answers : null
                delegate: ProactiveAnswerCard {
                    id: answer
                    width: cards.width
                    kit: root.model.kit
                    workingText: root.model.workingText
                    usedItHelp: root.model.usedItHelp
                    onUse: root.model.use(answer.look.id)
                    onDismiss: root.model.dismiss(answer.look.id)
                }
            }
        }
    }
    // Without a cap the view fills its place; only chips stay at its top.
    Item {
        visible: root.cap < 0 && !list.visible
        Layout.fillHeight: true
    }
}
