pragma ComponentBehavior: Bound

import QtQuick
import Velto.Design
import Velto.Notes

// A topic: its heading (when it has one) over its points. Groups after the
// first sit under a hairline.
Item {
    id: root
    property string heading: ""
    /// The points' texts, in order.
    property var bullets: []
    /// The points' starts at the same places: numbers or null; may be shorter.
    property var starts: []
    property bool first: false
    property var currentMs
    signal play(int ms)

    readonly property real topSpace: first ? 0 : 14

    implicitWidth: 480
    implicitHeight: topSpace + stack.implicitHeight + 14

    Hairline {
        objectName: "rowLine"
        visible: !root.first
        width: root.width
    }
    Column {
        id: stack
        y: root.topSpace
        width: root.width
        spacing: 6
        Item {
            visible: root.heading !== ""
            width: parent.width
            height: headingText.implicitHeight + 2
            Text {
                id: headingText
                objectName: "topicHeading"
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: root.heading
                color: Theme.text
                font: Theme.font(13.5, Font.DemiBold)
            }
        }
        Repeater {
            model: root.bullets
            delegate: TopicPoint {
                id: point
                required property var modelData
                required property int index
                objectName: "topicPoint"
                width: stack.width
                text: point.modelData
                startMs: NoteRows.startAt(root.starts, point.index)
                currentMs: root.currentMs
                onPlay: (ms) => root.play(ms)
            }
        }
    }
}
