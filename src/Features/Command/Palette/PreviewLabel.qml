import QtQuick
import Velto.Design

// The small caption over a preview section ("IN SHORT").
Text {
    textFormat: Text.PlainText
    font.family: Theme.font(11).family
    font.pointSize: Theme.font(11).pointSize
    font.weight: Font.Medium
    font.letterSpacing: 0.2
    color: Theme.tertiary
}
