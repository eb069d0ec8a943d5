pragma ComponentBehavior: Bound
import QtQuick
import Velto.Design

// Short texts, each after a small dot; long texts wrap under themselves.
Column {
    id: root
    property var items: []
    spacing: 7

    Repeater {
        model: root.items
        delegate: Item {
            id: line
            required property string modelData
            implicitWidth: 14 + body.implicitWidth
            implicitHeight: body.height
            width: root.width > 0 ? root.width : implicitWidth

            Rectangle {
                // A circle has no baseline: its bottom meets the first
                // baseline, then it moves 2 up.
                y: body.baselineOffset - height - 2
                width: 4
                height: 4
                radius: 2
                color: Theme.tertiary
            }
            Text {
                id: body
                textFormat: Text.PlainText
                x: 14
                width: root.width > 0 ? root.width - 14 : implicitWidth
                text: line.modelData
                font: Theme.vtBody
                color: Theme.alpha(Theme.text, 0.9)
                wrapMode: Text.Wrap
            }
        }
    }
}
