pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.Notes

// A table block laid out from its grid cells (ShapeView's `grid`): the
// header, then each row under a hairline across the grid. The time column
// exists only when some row is anchored; its links show without hovering.
Item {
    id: root
    /// [{kind: head|corner|line|cell|time, text, column, span, startMs}]
    property var grid: []
    property int span: 1
    property var currentMs
    signal play(int ms)

    implicitWidth: 480
    implicitHeight: layout.implicitHeight

    GridLayout {
        id: layout
        width: root.width
        columns: Math.max(1, root.span)
        columnSpacing: 16
        rowSpacing: 0

        Repeater {
            model: root.grid
            delegate: Item {
                id: cell
                required property var modelData
                readonly property string kind: modelData.kind
                Layout.columnSpan: modelData.span
                Layout.fillWidth: kind === "line" || kind === "head" || kind === "cell"
                Layout.alignment: Qt.AlignTop | Qt.AlignLeft
                Layout.preferredWidth: kind === "corner" ? 1
                                      : kind === "time" ? chip.implicitWidth
                                      : kind === "line" ? -1 : words.implicitWidth
                Layout.preferredHeight: kind === "line" ? 1
                                       : kind === "corner" ? 1
                                       : kind === "time" ? chip.implicitHeight + 12
                                       : words.implicitHeight + (kind === "head" ? 8 : 16)
                Hairline {
                    visible: cell.kind === "line"
                    width: cell.width
                }
                Text {
                    id: words
                    objectName: cell.kind === "head" ? "tableHead" : "tableCell"
                    visible: cell.kind === "head" || cell.kind === "cell"
                    y: cell.kind === "cell" ? 8 : 0
                    width: cell.width
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: cell.modelData.text
                    font: cell.kind === "head" ? Theme.font(11, Font.DemiBold)
                          : Theme.font(12.5, cell.modelData.column === 0 ? Font.Medium : Font.Normal)
                    color: cell.kind === "head" ? Theme.tertiary : Theme.text
                    opacity: cell.kind === "cell" && cell.modelData.column > 0 ? 0.85 : 1
                    lineHeightMode: Text.FixedHeight
                    lineHeight: Math.ceil(metrics.lineSpacing + (cell.kind === "cell" ? 3 : 0))
                    FontMetrics { id: metrics; font: words.font }
                }
                MomentChip {
                    id: chip
                    y: 6
                    ms: cell.kind === "time" ? cell.modelData.startMs : undefined
                    shown: true
                    current: currentRow.current
                    onPlay: ms => root.play(ms)
                }
                CurrentRow {
                    id: currentRow
                    startMs: cell.kind === "time" ? cell.modelData.startMs : undefined
                    currentMs: root.currentMs
                }
            }
        }
    }
}
