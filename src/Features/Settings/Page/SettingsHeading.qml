import QtQuick
import Velto.Design

// A pane's title.
Text {
    textFormat: Text.PlainText
    font: Theme.font(20, Font.Bold)
    color: Theme.text
}
