import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.Command
import Velto.ThinkingOrbs

// The selected note: tile, title and facts, its summary from the best
// source at hand, the transcript line the words were said in, and Open
// with Play from or Copy summary.
PreviewFrame {
    id: root
    property var preview: ({ kind: "note", id: "", tileKind: "platform", tilePlatform: "mic", title: "", titleRuns: [],
                             meta: [], summaryKind: "nothing", summaryLines: [], summaryText: "", summaryRuns: [],
                             hasMatch: false, secondLabel: "Copy summary", secondMs: -1 })
    signal open()
    signal second()

    // Positioners, not layouts: the title's height follows its width, and a
    // layout keeps the two-line height it measured while still narrow.
    Column {
        id: header
        Layout.fillWidth: true
        spacing: 8
        Item {
            objectName: "previewHeading"
            width: header.width
            height: Math.max(tile.height, title.implicitHeight)
            PlatformTile {
                id: tile
                anchors.verticalCenter: parent.verticalCenter
                kind: root.preview.tileKind === "app" ? "app" : "platform"
                platform: root.preview.tilePlatform ?? "mic"
                appId: root.preview.tileApp ?? ""
                size: 22
            }
            HighlightText {
                id: title
                objectName: "previewTitle"
                anchors { left: tile.right; leftMargin: 10; right: parent.right; verticalCenter: parent.verticalCenter }
                height: implicitHeight
                text: root.preview.title
                runs: root.preview.titleRuns
                wrap: true
                maximumLineCount: 2
                font: Theme.font(17, Font.DemiBold)
                color: Theme.text
            }
        }
        MetaLine {
            objectName: "previewMeta"
            parts: root.preview.meta
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6
        PreviewLabel {
            objectName: "previewInShort"
            text: "IN SHORT"
        }
        Repeater {
            model: root.preview.summaryKind === "lines" ? root.preview.summaryLines : []
            HighlightText {
                required property var modelData
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                text: modelData.text
                runs: modelData.runs
                wrap: true
                font: Theme.font(12.5)
                color: Theme.text
            }
        }
        HighlightText {
            visible: root.preview.summaryKind === "text"
            Layout.fillWidth: true
            Layout.preferredHeight: visible ? implicitHeight : 0
            text: root.preview.summaryText
            runs: root.preview.summaryRuns
            wrap: true
            font: Theme.font(12.5)
            color: Theme.text
        }
        RowLayout {
            visible: root.preview.summaryKind === "fetching"
            spacing: 8
            ThinkingOrb {
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                orbState: OrbCanvas.Working
                orbSize: OrbCanvas.Px20
                theme: OrbCanvas.Dark
                tint: Theme.primary
                speed: 1
                paused: !parent.visible
                reduceMotion: Theme.reduceMotion
            }
            Text { textFormat: Text.PlainText; text: root.preview.summaryText; font: Theme.font(12.5); color: Theme.secondary }
        }
        Text {
            visible: ["error", "status", "nothing"].indexOf(root.preview.summaryKind) >= 0
            Layout.fillWidth: true
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: root.preview.summaryText
            font: Theme.font(12.5)
            color: Theme.secondary
        }
    }
    ColumnLayout {
        visible: root.preview.hasMatch
        Layout.fillWidth: true
        spacing: 6
        PreviewLabel { text: "WHERE IT WAS SAID" }
        Rectangle {
            objectName: "lineCard"
            Layout.fillWidth: true
            implicitHeight: card.implicitHeight + 20
            radius: 10
            color: Theme.fill
            border.color: Theme.hairline
            border.width: 1
            ColumnLayout {
                id: card
                x: 12
                y: 10
                width: parent.width - 24
                spacing: 3
                Row {
                    Text { textFormat: Text.PlainText; text: root.preview.matchSpeaker ?? ""; font: Theme.font(11, Font.Medium); color: Theme.secondary }
                    Text {
                        visible: (root.preview.matchTime ?? "") !== ""
                        textFormat: Text.PlainText
                        text: " · " + (root.preview.matchTime ?? "")
                        font: Theme.font(11, Font.Medium)
                        color: Theme.tertiary
                    }
                }
                HighlightText {
                    Layout.fillWidth: true
                    Layout.preferredHeight: implicitHeight
                    text: root.preview.matchText ?? ""
                    runs: root.preview.matchRuns ?? []
                    wrap: true
                    lineSpacing: 3
                    font: Theme.font(12.5)
                    color: Theme.text
                }
            }
        }
    }

    buttons: [
        VeltoButton {
            objectName: "openButton"
            text: "Open"
            size: ButtonLook.Small
            variant: ButtonLook.Primary
            onClicked: root.open()
        },
        VeltoButton {
            objectName: "secondButton"
            text: root.preview.secondLabel
            size: ButtonLook.Small
            variant: ButtonLook.Secondary
            onClicked: root.second()
        }
    ]
}
