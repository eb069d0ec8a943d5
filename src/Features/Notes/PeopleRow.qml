pragma ComponentBehavior: Bound

import QtQuick
import Velto.Design
import Velto.Notes

// The people who speak in a note, as capsules flowing over lines.
FlowLayout {
    id: root
    /// [{name, turns, isYou}] in the order shown (peopleRows() in C++).
    property var people: []
    spacing: 8

    Repeater {
        model: root.people
        delegate: Rectangle {
            id: person
            required property var modelData
            objectName: "personCapsule"
            // The content is inset 4 on the leading side and 12 on the trailing one.
            implicitWidth: capsule.implicitWidth + 16
            implicitHeight: 30
            radius: height / 2
            color: Theme.fill
            border.color: Theme.hairline
            border.width: 1
            Row {
                id: capsule
                x: 4
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                SpeakerAvatar {
                    anchors.verticalCenter: parent.verticalCenter
                    name: person.modelData.name
                    isYou: person.modelData.isYou
                    size: 22
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: person.modelData.name
                    color: Theme.text
                    font: Theme.font(12, Font.Medium)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: NoteTexts.turnCount(person.modelData.turns)
                    color: Theme.tertiary
                    font: Theme.font(11)
                }
            }
        }
    }
}
