import QtQuick
import Velto.Design

// The small caption over a group inside a page, in its own case.
Text {
    textFormat: Text.PlainText
    font: Theme.vtCaption
    color: Theme.tertiary
    maximumLineCount: 1
}
