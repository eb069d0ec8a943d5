pragma ComponentBehavior: Bound

import QtQuick
import Velto.Design
import Velto.Notes

// The card "Participants": one row per person with an avatar, the name and
// the role when there is one. An empty list draws nothing.
FootCard {
    id: root
    /// [{name, role}] in the order shown; role absent when unknown.
    property var people: []

    empty: !people || people.length === 0
    title: "Participants"

    Column {
        width: parent.width
        spacing: 12
        Repeater {
            model: root.people
            delegate: Item {
                id: person
                required property var modelData
                objectName: "participantRow"
                readonly property bool hasRole: NoteRows.present(person.modelData.role)
                width: parent.width
                implicitHeight: Math.max(26, lines.implicitHeight)
                SpeakerAvatar {
                    id: avatar
                    anchors.verticalCenter: parent.verticalCenter
                    name: person.modelData.name
                    isYou: false
                    size: 26
                }
                Column {
                    id: lines
                    anchors.verticalCenter: parent.verticalCenter
                    x: avatar.width + 10
                    width: Math.max(0, person.width - x)
                    spacing: 1
                    Text {
                        objectName: "participantName"
                        width: parent.width
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                        text: person.modelData.name
                        color: Theme.text
                        font: Theme.vtLabel
                    }
                    Text {
                        objectName: "participantRole"
                        visible: person.hasRole
                        width: parent.width
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                        text: person.hasRole ? person.modelData.role : ""
                        color: Theme.tertiary
                        font: Theme.font(11.5)
                    }
                }
            }
        }
    }
}
