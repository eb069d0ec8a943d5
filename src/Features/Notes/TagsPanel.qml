pragma ComponentBehavior: Bound

import QtQuick
import Velto.Design
import Velto.Notes

// The card "Tags": the note's labels as outlined capsules that wrap onto
// more lines. An empty list draws nothing.
FootCard {
    id: root
    property var tags: []

    empty: !tags || tags.length === 0
    title: "Tags"

    FlowLayout {
        width: parent.width
        spacing: 8
        Repeater {
            model: root.tags
            delegate: Rectangle {
                id: tag
                required property var modelData
                objectName: "tagCapsule"
                implicitWidth: tagText.implicitWidth + 24
                implicitHeight: 26
                radius: height / 2
                color: "transparent"
                border.width: 1
                border.color: Theme.hairline
                Text {
                    id: tagText
                    objectName: "tagText"
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: tag.modelData
                    color: Theme.alpha(Theme.text, 0.9)
                    font: Theme.font(12)
                }
            }
        }
    }
}
