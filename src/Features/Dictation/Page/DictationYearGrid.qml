pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Velto.Design
import Velto.Dictation.Page

// A year of daily squares, one column a week, Sunday on top, as many recent
// weeks as the width fits; month names above, the totals and the legend
// below. What each square shows is the host's.
Column {
    id: root
    property DictationPageHost host: null
    readonly property real cell: host ? host.gridCell : 0
    readonly property real gap: host ? host.gridGap : 2

    spacing: 8
    onWidthChanged: if (host) host.gridWidth = width
    onHostChanged: if (host) host.gridWidth = width

    Accessible.role: Accessible.Graphic
    Accessible.name: "Dictation, one square a day for the last year"

    // Month names.
    Row {
        spacing: root.gap
        Item { width: 23; height: 12 }
        Repeater {
            model: root.host ? root.host.gridColumns : null
            delegate: Item {
                id: month
                required property string label
                width: root.cell
                height: 12
                Text {
                    // Most weeks start no month: nothing to read there.
                    visible: month.label !== ""
                    textFormat: Text.PlainText
                    text: month.label
                    font: Theme.font(10, Font.Medium)
                    color: Theme.tertiary
                }
            }
        }
    }

    // Weekday names, then the squares.
    Item {
        width: squares.width
        height: squares.height
        Row {
            id: squares
            spacing: root.gap
            Column {
                spacing: root.gap
                Repeater {
                    model: root.host ? root.host.weekdayLabels : []
                    // Every other day is unnamed: its row keeps its room, and
                    // nothing empty is left to read.
                    delegate: Item {
                        id: weekday
                        required property string modelData
                        width: 23
                        height: Math.max(root.cell, 1)
                        Text {
                            visible: weekday.modelData !== ""
                            height: parent.height
                            verticalAlignment: Text.AlignVCenter
                            textFormat: Text.PlainText
                            text: weekday.modelData
                            font: Theme.font(9.5, Font.Medium)
                            color: Theme.tertiary
                        }
                    }
                }
            }
            // A week to a column, Sunday on top.
            Grid {
                visible: days.count > 0
                flow: Grid.TopToBottom
                rows: 7
                rowSpacing: root.gap
                columnSpacing: root.gap
                Repeater {
                    id: days
                    model: root.host ? root.host.gridSquares : null
                    delegate: Rectangle {
                        required property color fill
                        required property bool today
                        width: root.cell
                        height: root.cell
                        radius: root.cell / 4
                        color: fill
                        border.width: today ? 1.5 : 0
                        border.color: "white"
                    }
                }
            }
        }

        // One help text for the square under the pointer.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.NoButton
            readonly property string key: {
                const pitch = root.cell + root.gap
                if (!containsMouse || pitch <= 0)
                    return ""
                const column = Math.floor((mouseX - 23 - root.gap) / pitch)
                const row = Math.floor(mouseY / pitch)
                if (mouseX < 23 + root.gap || row < 0 || !root.host)
                    return ""
                return root.host.dayKey(column, row)
            }
            ToolTip.visible: key !== ""
            ToolTip.delay: 300
            ToolTip.text: key !== "" && root.host ? root.host.tip(key) : ""
        }
    }

    // The totals and the legend.
    Item {
        width: root.width
        height: Math.max(foot.implicitHeight, legendRow.implicitHeight)
        Text {
            id: foot
            width: parent.width - legendRow.implicitWidth - 20
            wrapMode: Text.WordWrap
            textFormat: Text.StyledText
            font: Theme.font(11.5)
            color: Theme.tertiary
            function escaped(s) { return s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;") }
            text: {
                let out = ""
                const runs = root.host ? root.host.gridFoot : []
                for (let i = 0; i < runs.length; ++i)
                    out += runs[i].strong ? "<font color=\"" + Theme.secondary + "\">" + escaped(runs[i].text) + "</font>"
                                          : escaped(runs[i].text)
                return out
            }
        }
        Row {
            id: legendRow
            anchors.right: parent.right
            anchors.baseline: foot.baseline
            spacing: 3
            Text {
                id: less
                textFormat: Text.PlainText
                text: "Less"
                font: Theme.font(11.5)
                color: Theme.tertiary
                rightPadding: 3
            }
            Repeater {
                model: root.host ? root.host.legend : null
                delegate: Rectangle {
                    required property color swatch
                    anchors.verticalCenter: less.verticalCenter
                    width: Math.max(root.cell, 7)
                    height: width
                    radius: width / 4
                    color: swatch
                }
            }
            Text {
                textFormat: Text.PlainText
                text: "More"
                font: Theme.font(11.5)
                color: Theme.tertiary
                leftPadding: 3
            }
        }
    }
}
