import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.Spotter

// Delegates and loaded components reach this file's ids; the linter is
// told they resolve.
// qmllint disable unqualified

// The listen step's demo: not listening yet, a pretend session with its
// clock, the lines heard and Spotter's suggestion, or the session stopped.
// What shows when is the model's; no microphone is opened.
Item {
    id: root
    required property SpotterDemoKit kit
    /// The tour's phase on the listen step: 0 start, 1 listening, 2 stopped.
    required property int phase
    /// The lines, a list model with roles speaker and text
    /// (SpotterTourSamples.lines).
    required property QtObject lines
    required property string suggestion

    objectName: "spotterListenDemo"
    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    // Comes and goes by fading while moving 6 pt.
    component FadeMove: Item {
        id: mover
        property bool present
        opacity: present ? 1 : 0
        visible: opacity > 0
        transform: Translate {
            y: mover.present ? 0 : 6
            Behavior on y { NumberAnimation { duration: SpotterMotion.swapMs; easing: SpotterMotion.swap } }
        }
        Behavior on opacity { NumberAnimation { duration: SpotterMotion.swapMs; easing: SpotterMotion.swap } }
    }

    SpotterListenDemoModel {
        id: session
        kit: root.kit
        phase: root.phase
        // None given reads as no lines heard.
        lines: root.lines
    }

    Column {
        id: column
        width: root.width
        spacing: 8

        Row {
            objectName: "spotterListenIdle"
            visible: session.phase === 0
            spacing: 6
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                symbol: "waveform"
                size: 13
                color: Theme.tertiary
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: "Not listening"
                font: Theme.vtCaption
                color: Theme.tertiary
            }
        }

        // The session: the clock, the lines heard and the suggestion.
        Column {
            visible: session.phase === 1
            width: parent.width
            spacing: 8
            Row {
                spacing: 8
                LiveDot {
                    anchors.verticalCenter: parent.verticalCenter
                    color: Theme.primary
                }
                Text {
                    objectName: "spotterListenClock"
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: session.clock
                    font: Theme.vtMono
                    color: Theme.secondary
                }
            }
            Repeater {
                model: root.lines
                delegate: FadeMove {
                    id: line
                    required property string speaker
                    required property string text
                    required property int index
                    objectName: "spotterListenLine"
                    present: index < session.heard
                    width: parent.width
                    implicitHeight: lineRow.implicitHeight
                    height: implicitHeight
                    RowLayout {
                        id: lineRow
                        width: parent.width
                        spacing: 0
                        Text {
                            Layout.preferredWidth: 38
                            Layout.alignment: Qt.AlignTop
                            textFormat: Text.PlainText
                            text: line.speaker
                            font: Theme.vtCaption
                            color: Theme.tertiary
                        }
                        Text {
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignTop
                            textFormat: Text.PlainText
                            text: line.text
                            font: Theme.vtCaption
                            color: Theme.secondary
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
            FadeMove {
                id: suggestionBox
                objectName: "spotterListenSuggestion"
                present: session.suggests
                width: parent.width
                implicitHeight: box.implicitHeight
                height: implicitHeight
                Rectangle {
                    id: box
                    width: parent.width
                    implicitHeight: boxColumn.implicitHeight + 20
                    radius: 10
                    color: Theme.alpha(Theme.primary, 0.08)
                    Column {
                        id: boxColumn
                        x: 10
                        y: 10
                        width: parent.width - 20
                        spacing: 4
                        Text {
                            textFormat: Text.PlainText
                            text: "Spotter"
                            font: Theme.vtCaption
                            color: Theme.primary
                        }
                        // Typed out from its start each time it comes in.
                        Loader {
                            width: parent.width
                            active: suggestionBox.present || suggestionBox.visible
                            sourceComponent: SpotterTypewriter {
                                objectName: "spotterListenSuggestionText"
                                width: boxColumn.width
                                kit: root.kit
                                fullText: root.suggestion
                                font: Theme.vtCaption
                            }
                        }
                    }
                }
            }
        }

        FadeMove {
            objectName: "spotterListenStopped"
            present: session.phase === 2
            width: parent.width
            implicitHeight: stoppedRow.implicitHeight
            height: present ? implicitHeight : 0
            Row {
                id: stoppedRow
                spacing: 6
                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "checkmark.circle.fill"
                    size: 13
                    color: Theme.primary
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: "Stopped. The microphone and this computer's sound are off."
                    font: Theme.vtCaption
                    color: Theme.secondary
                }
            }
        }
    }
}
