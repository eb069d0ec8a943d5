import QtQuick
import Velto.Design

// One open question: a "?" on the first line's baseline, then the question.
Item {
    id: root
    property string text: ""

    implicitWidth: 480
    implicitHeight: 6 + words.implicitHeight + 6

    Text {
        objectName: "questionMark"
        x: 0
        width: 10
        y: 6 + words.baselineOffset - baselineOffset
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        text: "?"
        color: Theme.tertiary
        font: Theme.font(13, Font.DemiBold)
    }
    Text {
        id: words
        objectName: "questionText"
        x: 20
        y: 6
        width: Math.max(0, root.width - x)
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: root.text
        color: Theme.alpha(Theme.text, 0.9)
        font: Theme.vtBody
        lineHeightMode: Text.FixedHeight
        lineHeight: Math.ceil(metrics.lineSpacing + 3)
        FontMetrics { id: metrics; font: Theme.vtBody }
    }
}
