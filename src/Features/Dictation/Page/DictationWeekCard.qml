pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Velto.Design
import Velto.Dictation.Page

// The last seven days as bars, today last.
DictationRailCard {
    id: root
    property DictationPageHost host: null
    title: "Last 7 days"
    detail: host ? host.weekDetail : ""

    Row {
        id: chart
        width: parent ? parent.width : 0
        height: 84
        spacing: 8
        readonly property real columnWidth: bars.count > 0 ? (width - spacing * (bars.count - 1)) / bars.count : 0
        Repeater {
            id: bars
            model: root.host ? root.host.weekBars : null
            delegate: Item {
                id: day
                required property real barHeight
                required property color barColor
                required property string tip
                required property string letter
                required property bool today
                width: chart.columnWidth
                height: chart.height
                Text {
                    id: letterText
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    textFormat: Text.PlainText
                    text: day.letter
                    font: Theme.font(10, day.today ? Font.DemiBold : Font.Medium)
                    color: day.today ? Theme.text : Theme.tertiary
                }
                Rectangle {
                    anchors.bottom: letterText.top
                    anchors.bottomMargin: 6
                    width: parent.width
                    height: day.barHeight
                    radius: 3
                    color: day.barColor
                    Behavior on height { SpringAnimation { spring: 4; damping: 1 } }
                }
                MouseArea {
                    id: barHover
                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.NoButton
                    ToolTip.visible: containsMouse
                    ToolTip.delay: 300
                    ToolTip.text: day.tip
                }
            }
        }
    }
}
