pragma ComponentBehavior: Bound
import QtQuick
import Velto.Design

// The row of large figures at the top of the page: 64 points apart when
// they fit the width, else 32.
Row {
    id: root
    /// The figures (DictationPageHost.figures).
    property QtObject figures: null
    property real available: 0

    spacing: {
        let sum = 0
        for (let i = 0; i < figureRepeater.count; ++i)
            sum += figureRepeater.itemAt(i) ? figureRepeater.itemAt(i).implicitWidth : 0
        return sum + 64 * Math.max(0, figureRepeater.count - 1) <= root.available ? 64 : 32
    }

    Repeater {
        id: figureRepeater
        model: root.figures
        delegate: Column {
            id: figure
            required property string value
            required property string label
            required property bool dim
            anchors.bottom: parent ? parent.bottom : undefined
            spacing: 10
            Text {
                textFormat: Text.PlainText
                text: figure.value
                font.family: Theme.vtBody.family
                font.pixelSize: 46
                font.bold: true
                font.letterSpacing: -1.2
                color: figure.dim ? Theme.secondary : Theme.text
            }
            Text {
                textFormat: Text.PlainText
                text: figure.label
                font: Theme.vtCaption
                color: Theme.tertiary
            }
        }
    }
}
