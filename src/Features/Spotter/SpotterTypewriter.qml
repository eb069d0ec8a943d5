import QtQuick
import Velto.Design
import Velto.Spotter

// A text typed out a few characters at a time, wrapping as it needs; what
// shows is the model's.
Text {
    id: root
    required property SpotterDemoKit kit
    property string fullText

    readonly property SpotterTypewriterModel model: typewriter

    SpotterTypewriterModel {
        id: typewriter
        kit: root.kit
        text: root.fullText
        reduceMotion: Theme.reduceMotion
    }

    textFormat: Text.PlainText
    text: typewriter.shownText
    color: Theme.alpha(Theme.text, 0.92)
    wrapMode: Text.Wrap
}
