import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.Command

// One item of the palette's list, as the palette model describes it:
// tile, highlighted title and subtitle, and the trailing mark. A click
// runs it; the pointer entering selects it.
Item {
    id: root
    // Filled by the list; the empty row stands in until then.
    property var row: ({ type: "item", id: "", selected: false, tileKind: "command", symbol: "", tileStyle: "action",
                         title: "", titleRuns: [], stopClock: "", subtitle: "", subtitleRuns: [],
                         trailing: "none", trailingText: "", toggleOn: false })
    signal run()
    signal hovered()

    implicitHeight: 40

    Rectangle {
        anchors.fill: parent
        radius: 9
        color: root.row.selected ? Qt.rgba(1, 1, 1, 0.09) : "transparent"
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.run()
        // Moving the pointer selects; a row sliding under a still pointer
        // (the list scrolling to a keyboard move) does not.
        onPositionChanged: if (!root.row.selected) root.hovered()
    }
    RowLayout {
        anchors { fill: parent; leftMargin: 10; rightMargin: 10 }
        spacing: 10

        PlatformTile {
            visible: root.row.tileKind !== "command"
            kind: root.row.tileKind === "app" ? "app" : "platform"
            platform: root.row.tilePlatform ?? "mic"
            appId: root.row.tileApp ?? ""
            size: 22
        }
        CommandTile {
            visible: root.row.tileKind === "command"
            symbol: root.row.symbol ?? ""
            tileStyle: root.row.tileStyle ?? "action"
        }
        ColumnLayout {
            Layout.fillWidth: true
            // Its texts cap their own widths; the column still takes the
            // row's width, so a lone title stays at the leading edge.
            Layout.maximumWidth: Infinity
            spacing: 1
            RowLayout {
                Layout.fillWidth: true
                spacing: 0
                HighlightText {
                    objectName: "rowTitle"
                    Layout.fillWidth: root.row.stopClock === ""
                    Layout.maximumWidth: implicitWidth
                    Layout.preferredHeight: implicitHeight
                    text: root.row.title
                    runs: root.row.titleRuns
                    font: Theme.font(13, Font.Medium)
                    color: Theme.text
                }
                Text {
                    visible: root.row.stopClock !== ""
                    textFormat: Text.PlainText
                    text: " · "
                    font: Theme.font(13, Font.Medium)
                    color: Theme.tertiary
                }
                Text {
                    visible: root.row.stopClock !== ""
                    textFormat: Text.PlainText
                    text: root.row.stopClock
                    font: Theme.font(13, Font.Medium, true)
                    color: Theme.text
                }
                Item { Layout.fillWidth: true; visible: root.row.stopClock !== "" }
            }
            // A row without a subtitle keeps its title alone, centred.
            HighlightText {
                objectName: "rowSubtitle"
                visible: root.row.subtitleApp === undefined && root.row.subtitle !== ""
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                text: root.row.subtitle
                runs: root.row.subtitleRuns
                font: Theme.font(11.5)
                color: Theme.tertiary
            }
            Row {
                visible: root.row.subtitleApp !== undefined
                Layout.fillWidth: true
                clip: true
                Text { textFormat: Text.PlainText; text: root.row.subtitleLead ?? ""; font: Theme.font(11.5); color: Theme.tertiary }
                Text { textFormat: Text.PlainText; text: root.row.subtitleApp ?? ""; font: Theme.font(11.5, Font.Medium); color: Theme.secondary }
                Text { textFormat: Text.PlainText; text: root.row.subtitleTail ?? ""; font: Theme.font(11.5); color: Theme.tertiary }
            }
        }
        Item { Layout.minimumWidth: 6; Layout.preferredWidth: 6 }
        Text {
            objectName: "rowTrailing"
            visible: root.row.trailing === "verb" || root.row.trailing === "text"
            textFormat: Text.PlainText
            text: root.row.trailingText
            maximumLineCount: 1
            font: Theme.font(root.row.trailing === "verb" ? 11 : 11.5)
            color: Theme.tertiary
        }
        MiniSwitch {
            visible: root.row.trailing === "switch"
            on: root.row.toggleOn
        }
        Cap {
            visible: root.row.trailing === "cap"
            text: root.row.trailingText
            capHeight: 20
            textSize: 11
        }
    }
}
