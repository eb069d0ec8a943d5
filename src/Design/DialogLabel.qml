import QtQuick
import Velto.Design

// The small label above a dialog's field.
Text {
    font: Theme.font(11, Font.DemiBold)
    color: Theme.tertiary
}
