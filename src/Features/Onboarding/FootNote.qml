import QtQuick
import Velto.Design

// The quiet line at the foot of an onboarding screen.
Text {
    property string note: ""
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.WordWrap
    textFormat: Text.PlainText
    text: note
    font: Theme.vtCaption
    color: Theme.tertiary
}
