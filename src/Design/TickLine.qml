import QtQuick
import Velto.Design

// One line of text behind a tick; the text wraps under itself.
Item {
    id: root
    property string text: ""

    implicitWidth: 17 + body.implicitWidth
    implicitHeight: body.height

    SymbolImage {
        // Sits on the first line's baseline.
        y: body.baselineOffset - height
        symbol: "checkmark"
        size: 9
        color: Theme.primary
    }
    Text {
        id: body
        textFormat: Text.PlainText
        x: 17
        width: root.width > 0 ? root.width - 17 : implicitWidth
        text: root.text
        font: Theme.font(12)
        color: Theme.secondary
        wrapMode: Text.Wrap
    }
}
