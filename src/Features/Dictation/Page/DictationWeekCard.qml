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
        readonly property var bars: root.host ? root.host.weekBars : []
        readonly property real columnWidth: bars.length > 0 ? (width - spacing * (bars.length - 1)) / bars.length : 0
        Repeater {
            model: chart.bars
            delegate: Item {
                id: day
                required property var modelData
                width: chart.columnWidth
                height: chart.height
                Text {
                    id: letter
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    textFormat: Text.PlainText
                    text: day.modelData.letter
                    font: Theme.font(10, day.modelData.today ? Font.DemiBold : Font.Medium)
                    color: day.modelData.today ? Theme.text : Theme.tertiary
                }
                Rectangle {
                    anchors.bottom: letter.top
                    anchors.bottomMargin: 6
                    width: parent.width
                    height: day.modelData.height
                    radius: 3
                    color: day.modelData.color
                    Behavior on height { SpringAnimation { spring: 4; damping: 1 } }
                }
                MouseArea {
                    id: barHover
                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.NoButton
                    ToolTip.visible: containsMouse
                    ToolTip.delay: 300
                    ToolTip.text: day.modelData.tip
                }
            }
        }
    }
}
