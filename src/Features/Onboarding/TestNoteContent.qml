import QtQuick
import Velto.Design
import Velto.ThinkingOrbs

// Its components reach the page's ids from a Loader; Qt 6.4 refuses to load
// bound components through a Loader, so they stay unbound and the linter
// is told their outer ids resolve.
// qmllint disable unqualified

// The test recording's screens: recording, writing, ready and the problem
// screen. A plain view: the step decides every text and state, this only
// places them and reports the buttons.
Item {
    id: root
    /// "recording", "writing", "ready" or "problem".
    property string view: "recording"
    property string title: ""
    property string subtitle: ""
    property string clock: "00:00"
    property real progress: 0
    property bool live: false
    property string words: ""
    property string placeholder: ""
    property bool stopEnabled: false
    property bool showsLadder: false
    property var ladderLabels: []
    property int ladderStep: -1
    property string footNote: ""
    property string cardTitle: ""
    property string cardLine: ""
    /// What Return does: "stop", "done", "again" or "".
    property string returnAction: ""

    signal stop()
    signal later()
    signal done()
    signal again()
    signal skip()

    Loader {
        id: screen
        objectName: "testScreen"
        anchors.centerIn: parent
        width: Math.max(0, root.width - 80)
        sourceComponent: {
            switch (root.view) {
            case "writing": return writing
            case "ready": return ready
            case "problem": return problem
            }
            return recording
        }
        // Every change of screen eases in.
        onLoaded: if (!Theme.reduceMotion) appear.restart()
        NumberAnimation {
            id: appear
            target: screen.item
            property: "opacity"
            from: 0; to: 1
            duration: 300
            easing.type: Easing.OutCubic
        }
    }

    Component {
        id: recording
        Column {
            spacing: 26
            StepTitle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(520, parent.width)
                title: root.title
                subtitle: root.subtitle
            }
            TestClock {
                objectName: "testClock"
                anchors.horizontalCenter: parent.horizontalCenter
                progress: root.progress
                clock: root.clock
                live: root.live
            }
            Rectangle {
                objectName: "testWordsBox"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 460 + 30
                height: 96 + 24
                radius: 14
                color: Theme.fill
                border.width: 1
                border.color: Theme.hairline
                clip: true
                Text {
                    objectName: "testWords"
                    x: 15
                    width: 460
                    // The newest line stays in view: four lines at most,
                    // anchored to the box's foot once it overflows.
                    y: 12 + Math.min(0, 96 - contentHeight)
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: root.words !== "" ? root.words : root.placeholder
                    font: Theme.font(15)
                    color: root.words !== "" ? Theme.text : Theme.tertiary
                }
            }
            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                VeltoButton {
                    objectName: "testStop"
                    anchors.horizontalCenter: parent.horizontalCenter
                    variant: ButtonLook.Accent
                    size: ButtonLook.Medium
                    symbol: "stop.fill"
                    text: "Stop"
                    enabled: root.stopEnabled
                    onClicked: root.stop()
                }
                FootNote {
                    width: Math.min(520, screen.width)
                    note: root.footNote
                }
            }
        }
    }

    Component {
        id: writing
        Column {
            spacing: 26
            ThinkingOrb {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 64
                height: 64
                orbState: OrbCanvas.Working
                orbSize: OrbCanvas.Px64
                theme: OrbCanvas.Dark
                tint: Theme.primary
                speed: 1
                paused: false
                reduceMotion: Theme.reduceMotion
            }
            StepTitle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(520, parent.width)
                title: root.title
                subtitle: root.subtitle
            }
            Row {
                objectName: "testLadder"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: root.showsLadder
                spacing: 10
                Repeater {
                    model: root.ladderLabels
                    Row {
                        required property string modelData
                        required property int index
                        spacing: 10
                        Text {
                            textFormat: Text.PlainText
                            text: parent.modelData
                            font.pixelSize: 12
                            font.weight: parent.index <= root.ladderStep ? Font.DemiBold : Font.Normal
                            color: parent.index <= root.ladderStep ? Theme.text : Theme.tertiary
                        }
                        Rectangle {
                            visible: parent.index < root.ladderLabels.length - 1
                            anchors.verticalCenter: parent.verticalCenter
                            width: 3; height: 3; radius: 1.5
                            color: Theme.tertiary
                        }
                    }
                }
            }
            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10
                VeltoButton {
                    objectName: "testLater"
                    anchors.horizontalCenter: parent.horizontalCenter
                    variant: ButtonLook.Ghost
                    size: ButtonLook.Small
                    text: "Continue, and tell me when it's ready"
                    onClicked: root.later()
                }
                FootNote {
                    width: Math.min(520, screen.width)
                    note: root.footNote
                }
            }
        }
    }

    Component {
        id: ready
        Column {
            spacing: 24
            GlowingMark {
                anchors.horizontalCenter: parent.horizontalCenter
                size: 52
                spinning: false
            }
            StepTitle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(520, parent.width)
                title: root.title
                subtitle: root.subtitle
            }
            Rectangle {
                objectName: "testNoteCard"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 440
                height: card.implicitHeight + 32
                radius: 16
                color: Theme.fill
                border.width: 1
                border.color: Theme.hairline
                Column {
                    id: card
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 8
                    Text {
                        objectName: "testNoteTitle"
                        width: parent.width
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        text: root.cardTitle
                        font: Theme.font(15, Font.DemiBold)
                        color: Theme.text
                    }
                    Text {
                        objectName: "testNoteLine"
                        width: parent.width
                        visible: root.cardLine !== ""
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        text: root.cardLine
                        font: Theme.font(13)
                        color: Theme.secondary
                    }
                }
            }
            VeltoButton {
                objectName: "testDone"
                anchors.horizontalCenter: parent.horizontalCenter
                variant: ButtonLook.Primary
                size: ButtonLook.Medium
                text: "Continue"
                onClicked: root.done()
            }
        }
    }

    Component {
        id: problem
        Column {
            spacing: 26
            StepTitle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(520, parent.width)
                title: root.title
                subtitle: root.subtitle
            }
            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10
                VeltoButton {
                    objectName: "testAgain"
                    anchors.horizontalCenter: parent.horizontalCenter
                    variant: ButtonLook.Primary
                    size: ButtonLook.Medium
                    text: "Try again"
                    onClicked: root.again()
                }
                VeltoButton {
                    objectName: "testSkip"
                    anchors.horizontalCenter: parent.horizontalCenter
                    variant: ButtonLook.Ghost
                    size: ButtonLook.Small
                    text: "Skip the test"
                    onClicked: root.skip()
                }
            }
        }
    }

    // The screen's default button: Stop while recording, Continue when the
    // note is ready, Try again after a problem; nothing otherwise.
    Shortcut {
        objectName: "testReturnKey"
        sequences: ["Return", "Enter"]
        enabled: root.returnAction !== "" && root.visible
        onActivated: {
            switch (root.returnAction) {
            case "stop": root.stop(); break
            case "done": root.done(); break
            case "again": root.again(); break
            }
        }
    }
}
