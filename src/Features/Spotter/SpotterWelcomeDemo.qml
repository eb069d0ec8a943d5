import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.Spotter

// The delegates read the demo's own ids and properties; the linter is
// told they resolve.
// qmllint disable unqualified

// The welcome step's feature tiles side by side, coming in one after another.
RowLayout {
    id: root
    required property SpotterDemoKit kit
    /// The tiles (SpotterTourModel.welcomeTiles).
    required property QtObject tiles

    objectName: "spotterWelcomeDemo"
    spacing: 10

    Repeater {
        model: root.tiles
        delegate: Staggered {
            id: tile
            required property string symbol
            required property string title
            required property string subtitle
            required index
            kit: root.kit
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignVCenter

            Rectangle {
                objectName: "spotterWelcomeTile"
                implicitWidth: column.implicitWidth + 24
                implicitHeight: Math.max(104, column.implicitHeight + 24)
                radius: 12
                color: Theme.fill
                border.width: 1
                border.color: Theme.hairline

                ColumnLayout {
                    id: column
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 12
                    spacing: 6
                    SymbolImage {
                        symbol: tile.symbol
                        size: 18
                        color: Theme.primary
                    }
                    Text {
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: tile.title
                        font: Theme.vtLabel
                        color: Theme.text
                    }
                    Text {
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: tile.subtitle
                        font: Theme.vtCaption
                        color: Theme.tertiary
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}
