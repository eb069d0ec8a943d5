import QtQuick
import QtQuick.Controls.Basic as Basic

// Every tooltip of the app, the attached ones (ToolTip.text) among them:
// the standard one with its words shown as they are. Tooltips carry note
// titles, quoted lines and people's addresses; read as markup, an <img> in
// one would be fetched the moment the pointer rests on it.
Basic.ToolTip {
    id: control

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        wrapMode: Text.Wrap
        color: control.palette.toolTipText
    }
}
