import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.Spotter

// Delegates and loaded components reach this file's ids; the linter is
// told they resolve.
// qmllint disable unqualified

// The last step's cheat sheet: the keys worth remembering, two to a row,
// read live from the user's shortcuts.
GridLayout {
    id: root
    required property SpotterDemoKit kit
    required property SpotterTourModel tour

    objectName: "spotterCheatSheet"
    columns: 2
    rowSpacing: 8
    columnSpacing: 12

    SpotterCheatSheetModel {
        id: sheet
        tour: root.tour
    }

    Repeater {
        // Six cells kept while a shortcut changes: only their text does.
        model: sheet.rows
        delegate: Staggered {
            id: cell
            required index
            required property string keys
            required property string text
            kit: root.kit
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.minimumWidth: 10
            Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter

            RowLayout {
                objectName: "spotterCheatCell"
                spacing: 8
                Keycap {
                    objectName: "spotterCheatKeys"
                    text: cell.keys
                }
                Text {
                    objectName: "spotterCheatText"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: cell.text
                    font: Theme.vtCaption
                    color: Theme.secondary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }
    }
}
