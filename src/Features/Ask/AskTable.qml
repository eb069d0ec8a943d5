pragma ComponentBehavior: Bound
import QtQuick
import Velto.Design
import Velto.Ask

// A pipe table: the header in capitals as written, the cells styled, rows
// padded to the widest; it scrolls sideways when wider than the answer.
Item {
    id: root
    property var kit: null
    property var header: []
    property var rows: []
    property int columns: header.length
    property var known: []
    property int focusNumber: -1
    signal cite(int number)

    implicitHeight: frame.height
    // Each column as wide as its widest cell (cells wrap at 320 points).
    property var widths: []
    function measure() {
        const w = []
        for (let c = 0; c < columns; ++c)
            w.push(24)
        for (let i = 0; i < headerRow.children.length; ++i) {
            const cell = headerRow.children[i]
            if (cell.column !== undefined)
                w[cell.column] = Math.max(w[cell.column], cell.natural)
        }
        for (let r = 0; r < body.children.length; ++r) {
            const row = body.children[r]
            if (!row.cells)
                continue
            for (let i = 0; i < row.cells.children.length; ++i) {
                const cell = row.cells.children[i]
                if (cell.column !== undefined)
                    w[cell.column] = Math.max(w[cell.column], cell.natural)
            }
        }
        widths = w
    }
    function widthOf(c) { return c < widths.length ? widths[c] : 24 }

    Rectangle {
        id: frame
        width: Math.min(root.width, grid.width + 2)
        height: grid.height + 2
        radius: 10
        color: "transparent"
        border.color: Theme.hairline
        border.width: 1
        clip: true
        Flickable {
            x: 1
            y: 1
            width: parent.width - 2
            height: grid.height
            contentWidth: grid.width
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Column {
                id: grid
                Row {
                    id: headerRow
                    Repeater {
                        model: root.columns
                        Rectangle {
                            id: headCell
                            required property int index
                            readonly property int column: headCell.index
                            readonly property real natural: Math.min(320, headText.implicitWidth) + 24
                            width: root.widthOf(headCell.index)
                            height: headText.implicitHeight + 16
                            color: Theme.fill
                            Text {
                                id: headText
                                x: 12
                                y: 8
                                text: root.header[headCell.index] ?? ""
                                textFormat: Text.PlainText
                                font.family: Theme.vtBody.family
                                font.pointSize: Theme.font(10.5).pointSize
                                font.weight: Font.DemiBold
                                font.letterSpacing: 0.4
                                color: Theme.tertiary
                            }
                            // The linter of this Qt reads Qt.callLater as a value.
                            Component.onCompleted: Qt.callLater(root.measure) // qmllint disable type
                        }
                    }
                }
                Column {
                    id: body
                    Repeater {
                        model: root.rows
                        Column {
                            id: rowItem
                            required property var modelData
                            readonly property var values: rowItem.modelData
                            property alias cells: cellRow
                            Hairline { width: grid.width }
                            Row {
                                id: cellRow
                                Repeater {
                                    model: root.columns
                                    Item {
                                        id: cell
                                        required property int index
                                        readonly property int column: cell.index
                                        readonly property real natural: Math.min(320, probe.implicitWidth + 4) + 24
                                        width: root.widthOf(cell.index)
                                        height: cellText.implicitHeight + 16
                                        // The cell's width unwrapped, to size its column.
                                        Text {
                                            textFormat: Text.PlainText
                                            id: probe
                                            visible: false
                                            text: cellText.text.length ? cellText.getText(0, cellText.length) : ""
                                            font.family: cellText.font.family
                                            font.pointSize: cellText.font.pointSize
                                            font.weight: Font.DemiBold
                                        }
                                        AskStyledText {
                                            id: cellText
                                            x: 12
                                            y: 8
                                            width: parent.width - 24
                                            kit: root.kit
                                            markdown: rowItem.values[cell.index] ?? ""
                                            known: root.known
                                            focusNumber: root.focusNumber
                                            size: 12.5
                                            ink: Theme.alpha(Theme.text, 0.9)
                                            onCite: n => root.cite(n)
                                        }
                                        // The linter of this Qt reads Qt.callLater as a value.
                                        Component.onCompleted: Qt.callLater(root.measure) // qmllint disable type
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
