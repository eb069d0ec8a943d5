import QtQuick
import Velto.Design
import Velto.Ask

// Its components reach the view's ids from a Loader; Qt 6.4 refuses to load
// bound components through a Loader, so they stay unbound and the linter
// is told their outer ids resolve.
// qmllint disable unqualified

// One block of an answer, drawn by its kind.
Item {
    id: root
    property var kit: null
    property string kind: "paragraph"
    property int level: 1
    property string text: ""
    property string language: "code"
    property var items: []
    property var header: []
    property var rows: []
    property int columns: 0
    property var known: []
    property int focusNumber: -1
    signal cite(int number)

    implicitHeight: loader.item ? (loader.item as Item).implicitHeight + loader.y : 0

    readonly property real headingSize: [18, 16, 14.5, 13.5][Math.max(0, Math.min(3, level - 1))]

    Loader {
        id: loader
        width: parent.width
        y: root.kind === "heading" ? (root.level <= 2 ? 6 : 2) : (root.kind === "rule" ? 4 : 0)
        sourceComponent: {
            switch (root.kind) {
            case "heading": return heading
            case "list": return list
            case "quote": return quote
            case "code": return code
            case "table": return table
            case "rule": return rule
            default: return paragraph
            }
        }
    }

    Component {
        id: paragraph
        AskStyledText {
            kit: root.kit
            markdown: root.text
            known: root.known
            focusNumber: root.focusNumber
            onCite: n => root.cite(n)
        }
    }
    Component {
        id: heading
        AskStyledText {
            kit: root.kit
            markdown: root.text
            known: root.known
            focusNumber: root.focusNumber
            size: root.headingSize
            ink: root.level >= 4 ? Theme.secondary : Theme.text
            weight: Font.DemiBold
            onCite: n => root.cite(n)
        }
    }
    Component {
        id: quote
        Item {
            implicitHeight: quoteText.implicitHeight
            Rectangle {
                width: 2
                height: parent.height
                radius: 1
                color: Qt.rgba(1, 1, 1, 0.2)
            }
            AskStyledText {
                id: quoteText
                x: 14
                width: parent.width - 14
                kit: root.kit
                markdown: root.text
                known: root.known
                focusNumber: root.focusNumber
                ink: Theme.secondary
                onCite: n => root.cite(n)
            }
        }
    }
    Component {
        id: code
        AskCodeBlock {
            kit: root.kit
            language: root.language
            code: root.text
        }
    }
    Component {
        id: table
        AskTable {
            kit: root.kit
            header: root.header
            rows: root.rows
            columns: root.columns
            known: root.known
            focusNumber: root.focusNumber
            onCite: n => root.cite(n)
        }
    }
    Component {
        id: rule
        Item {
            implicitHeight: 1 + 4
            Hairline { width: parent.width }
        }
    }
    Component {
        id: list
        Column {
            spacing: 6
            Repeater {
                model: root.items
                Item {
                    id: itemRow
                    required property var modelData
                    readonly property real indent: 18 * itemRow.modelData.depth
                    width: parent.width
                    implicitHeight: itemText.implicitHeight
                    Item {
                        id: marker
                        x: itemRow.indent
                        width: itemRow.modelData.marker === "number" ? numberText.implicitWidth
                                                                     : (itemRow.modelData.marker === "bullet" ? 4.5 : 13)
                        height: itemText.font.pixelSize > 0 ? itemText.font.pixelSize : 18
                        SymbolImage {
                            visible: itemRow.modelData.marker === "checked" || itemRow.modelData.marker === "unchecked"
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.verticalCenterOffset: 1
                            symbol: itemRow.modelData.marker === "checked" ? "checkmark.square.fill" : "square"
                            size: 13
                            color: itemRow.modelData.marker === "checked" ? Theme.primary : Theme.tertiary
                        }
                        Rectangle {
                            visible: itemRow.modelData.marker === "bullet"
                            width: 4.5
                            height: 4.5
                            radius: 2.25
                            y: itemText.topPadding + (bulletMetrics.ascent - bulletMetrics.xHeight / 2) - 2.25
                            color: Theme.tertiary
                        }
                        Text {
                            id: numberText
                            visible: itemRow.modelData.marker === "number"
                            text: itemRow.modelData.number
                            textFormat: Text.PlainText
                            font.family: Theme.vtBody.family
                            font.pointSize: Theme.font(13).pointSize
                            font.weight: Font.Medium
                            color: Theme.tertiary
                        }
                        FontMetrics { id: bulletMetrics; font: Theme.font(13.5) }
                    }
                    AskStyledText {
                        id: itemText
                        x: marker.x + marker.width + 8
                        width: itemRow.width - x
                        kit: root.kit
                        markdown: itemRow.modelData.text
                        known: root.known
                        focusNumber: root.focusNumber
                        struck: itemRow.modelData.struck
                        onCite: n => root.cite(n)
                    }
                }
            }
        }
    }
}
