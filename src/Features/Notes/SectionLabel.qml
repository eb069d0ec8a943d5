import QtQuick
import Velto.Design
import Velto.Notes

// The caption of a section: its title and, when given, a count beside it
// on the same baseline.
Item {
    id: root
    property string title: ""
    /// The count's text, or undefined for none.
    property var count
    readonly property bool counted: NoteRows.present(root.count)

    implicitWidth: counted ? countText.x + countText.implicitWidth : titleText.implicitWidth
    implicitHeight: titleText.implicitHeight + 10

    Text {
        id: titleText
        objectName: "sectionTitle"
        textFormat: Text.PlainText
        text: root.title
        color: Theme.text
        font: Theme.font(15, Font.DemiBold)
    }
    // The count rolls up digit by digit when it changes.
    RollingNumber {
        id: countText
        objectName: "sectionCount"
        visible: root.counted
        x: titleText.implicitWidth + 8
        y: titleText.baselineOffset - captionMetrics.ascent
        text: root.counted ? String(root.count) : ""
        color: Theme.tertiary
        font: Theme.vtCaption
    }
    FontMetrics { id: captionMetrics; font: Theme.vtCaption }
}
