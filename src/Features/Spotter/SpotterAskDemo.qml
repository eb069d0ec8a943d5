import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.Spotter
import Velto.ThinkingOrbs

// Delegates and loaded components reach this file's ids; the linter is
// told they resolve.
// qmllint disable unqualified

// The ask step's demo: a pretend front window, and beside it Spotter reading
// it once the shortcut is pressed, then the sample answer typed out. What
// shows when is the model's; nothing is read or sent.
RowLayout {
    id: root
    required property SpotterDemoKit kit
    /// The user pressed the ask shortcut.
    required property bool running
    required property string answer

    objectName: "spotterAskDemo"
    spacing: 12

    // Comes and goes by fading while moving 6 pt: it rises into place and
    // sinks on its way out.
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

    SpotterAskDemoModel {
        id: script
        kit: root.kit
        running: root.running
        reduceMotion: Theme.reduceMotion
    }

    // The pretend front window.
    Rectangle {
        objectName: "spotterAskWindow"
        Layout.preferredWidth: 190
        Layout.fillHeight: true
        Layout.alignment: Qt.AlignTop
        implicitHeight: page.implicitHeight + 24
        radius: 10
        color: Qt.rgba(1, 1, 1, 0.04)

        ColumnLayout {
            id: page
            anchors.fill: parent
            anchors.margins: 12
            spacing: 4
            Text {
                textFormat: Text.PlainText
                text: "Launch plan"
                font: Theme.vtLabel
                color: Theme.text
            }
            Repeater {
                model: ["Target date: May 4", "Moved one week: security review", "Beta list goes out Friday"]
                delegate: Text {
                    required property string modelData
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: modelData
                    font: Theme.vtCaption
                    color: Theme.secondary
                    elide: Text.ElideRight
                }
            }
            Item { Layout.fillHeight: true }
            Text {
                textFormat: Text.PlainText
                text: "Your front window"
                font: Theme.vtCaption
                color: Theme.tertiary
            }
        }

        // The ring while Spotter reads the window.
        Rectangle {
            objectName: "spotterAskRing"
            anchors.fill: parent
            radius: 10
            color: "transparent"
            border.width: 1.5
            border.color: Theme.alpha(Theme.primary, 0.7)
            opacity: script.ring ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: SpotterMotion.swapMs; easing: SpotterMotion.swap } }
        }
    }

    // Spotter's side: waiting, reading, or the answer, one over the other
    // while they swap.
    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.alignment: Qt.AlignTop
        implicitHeight: Math.max(waiting.implicitHeight, reading.implicitHeight, answered.implicitHeight)

        Text {
            id: waiting
            objectName: "spotterAskWaiting"
            width: parent.width
            visible: script.stage === 0
            textFormat: Text.PlainText
            text: "Waiting for you to press the shortcut…"
            font: Theme.vtCaption
            color: Theme.tertiary
            wrapMode: Text.Wrap
        }

        FadeMove {
            id: reading
            objectName: "spotterAskReading"
            present: script.stage === 1
            width: parent.width
            implicitHeight: readingRow.implicitHeight
            Row {
                id: readingRow
                spacing: 8
                ThinkingOrb {
                    width: 20
                    height: 20
                    anchors.verticalCenter: parent.verticalCenter
                    orbState: OrbCanvas.Searching
                    orbSize: OrbCanvas.Px20
                    theme: OrbCanvas.Dark
                    tint: Theme.primary
                    paused: !reading.visible
                    reduceMotion: Theme.reduceMotion
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: "Reading your screen"
                    font: Theme.vtCaption
                    color: Theme.tertiary
                }
            }
        }

        FadeMove {
            id: answered
            objectName: "spotterAskAnswered"
            present: script.stage === 2
            width: parent.width
            implicitHeight: answerColumn.implicitHeight
            Column {
                id: answerColumn
                width: parent.width
                spacing: 8
                Rectangle {
                    objectName: "spotterAskChip"
                    width: chipText.implicitWidth + 16
                    height: chipText.implicitHeight + 6
                    radius: height / 2
                    color: Theme.fill
                    border.width: 1
                    border.color: Theme.hairline
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: "Used screen"
                        font: Theme.vtCaption
                        color: Theme.secondary
                    }
                }
                // Typed out from its start each time it comes in.
                Loader {
                    width: parent.width
                    active: answered.present || answered.visible
                    sourceComponent: SpotterTypewriter {
                        objectName: "spotterAskAnswer"
                        width: answerColumn.width
                        kit: root.kit
                        fullText: root.answer
                        font: Theme.vtBody
                    }
                }
            }
        }
    }
}
