import QtQuick
import Velto.Design

// The small label above a dialog's field.
Text {
    textFormat: Text.PlainText
    font: Theme.font(11, Font.DemiBold)
    color: Theme.tertiary
}
