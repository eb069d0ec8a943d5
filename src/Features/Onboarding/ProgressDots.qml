pragma ComponentBehavior: Bound

import QtQuick
import Velto.Design

// One dot per step this user sees; the current one lit, the passed ones half.
Row {
    id: root
    property int count: 0
    property int index: 0
    property string label: ""
    spacing: 6
    Accessible.role: Accessible.ProgressBar
    Accessible.name: label

    Repeater {
        model: root.count
        Rectangle {
            id: dot
            required property int index
            width: 5
            height: 5
            radius: 2.5
            color: dot.index === root.index ? Theme.text
                 : dot.index < root.index ? Theme.alpha("white", 0.45) : Theme.alpha("white", 0.18)
            Behavior on color { ColorAnimation { duration: 300; easing.type: Easing.OutCubic } }
        }
    }
}
