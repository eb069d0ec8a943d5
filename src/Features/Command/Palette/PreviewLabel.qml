import QtQuick
import Velto.Design

// The small caption over a preview section ("IN SHORT").
Text {
    textFormat: Text.PlainText
    font: Theme.font(11, Font.Medium)
    font.letterSpacing: 0.2
    color: Theme.tertiary
}
