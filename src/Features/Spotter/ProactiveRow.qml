import QtQuick
import QtQuick.Layouts
import Velto.Design

// A labelled row of a proactive card: the caption in a column 88 wide on the
// left, the content (the items declared inside the row, which take the
// remaining width) on the right. The caption sits on the content's first
// line: `contentFont` is the font that line is set in.
RowLayout {
    id: root
    property string label: ""
    property font contentFont: Theme.vtCaption
    spacing: 10

    FontMetrics { id: captionMetrics; font: Theme.vtCaption }
    FontMetrics { id: contentMetrics; font: root.contentFont }

    Text {
        textFormat: Text.PlainText
        text: root.label
        font: Theme.vtCaption
        color: Theme.tertiary
        Layout.preferredWidth: 88
        Layout.alignment: Qt.AlignTop | Qt.AlignLeft
        Layout.topMargin: Math.max(0, contentMetrics.ascent - captionMetrics.ascent)
    }
}
