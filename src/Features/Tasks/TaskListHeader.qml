import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velto.Design

// A section's header row: its title (a button opening the note when the
// section is a meeting), and its number of tasks.
Item {
    id: root
    property string label: ""
    property int count: 0
    /// The title opens the meeting's note.
    property bool byMeeting: false
    signal open()

    implicitHeight: row.implicitHeight

    RowLayout {
        id: row
        x: 4
        width: root.width - 8
        spacing: 12

        // The meeting's title: accent and an arrow while hovered.
        AbstractButton {
            id: meeting
            objectName: "meetingHeader"
            visible: root.byMeeting
            Layout.maximumWidth: row.width - countText.implicitWidth - 12
            hoverEnabled: true
            padding: 0
            background: null
            implicitWidth: meetingRow.implicitWidth
            implicitHeight: meetingRow.implicitHeight
            ToolTip.text: "Open note"
            ToolTip.visible: meeting.hovered
            ToolTip.delay: 500
            onClicked: root.open()
            // Always shown, so building it at once (its ids make it so) costs nothing.
            contentItem: Row { // qmllint disable deferred-property-id
                id: meetingRow
                spacing: 4
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, meeting.Layout.maximumWidth - 16)
                    textFormat: Text.PlainText
                    text: root.label
                    font: Theme.font(13, Font.DemiBold)
                    color: meeting.hovered ? Theme.primary : Theme.text
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "arrow.up.right"
                    size: 9.5
                    color: Theme.primary
                    opacity: meeting.hovered ? 1 : 0
                }
            }
        }
        Text {
            objectName: "sectionTitle"
            visible: !root.byMeeting
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: root.label
            font: Theme.font(13, Font.DemiBold)
            color: Theme.text
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        Item { Layout.fillWidth: root.byMeeting }
        Text {
            id: countText
            objectName: "sectionCount"
            textFormat: Text.PlainText
            text: String(root.count)
            font: Theme.vtCaption
            color: Theme.tertiary
        }
    }
}
