import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.Spotter

// The content is a Loader's component, so it waits for its model; the
// linter is told its outer ids resolve.
// qmllint disable unqualified

// The guided tour's card: the tour's progress, the step's title and body,
// the place of the step's demo, and a footer with the shortcut to press and
// the buttons through the tour. What shows is decided by the model; every
// button makes one call on it. Nothing is drawn without a tour.
Item {
    id: root
    required property SpotterTourModel tour
    readonly property bool moving: !Theme.reduceMotion

    visible: tour !== null && tour.shown

    // A text replaced rather than edited when its identity changes: the old
    // one sinks 6 pt while fading out, the new one rises 6 pt into place.
    component SwapText: Item {
        id: swapper
        property string text
        /// The text's identity ("t-" or "b-" and the text).
        property string identity
        property font font
        property color color
        property bool wraps: false
        property string last

        implicitHeight: current.implicitHeight
        Layout.fillWidth: true

        Component.onCompleted: last = text
        // The identity is the text's: a new text is a new identity.
        onTextChanged: {
            leaving.text = last
            last = text
            if (!Theme.reduceMotion)
                swap.restart()
        }

        Text {
            id: leaving
            width: swapper.width
            textFormat: Text.PlainText
            font: swapper.font
            color: swapper.color
            wrapMode: swapper.wraps ? Text.Wrap : Text.NoWrap
            opacity: 0
        }
        Text {
            id: current
            width: swapper.width
            textFormat: Text.PlainText
            text: swapper.text
            font: swapper.font
            color: swapper.color
            wrapMode: swapper.wraps ? Text.Wrap : Text.NoWrap
        }
        ParallelAnimation {
            id: swap
            NumberAnimation { target: current; property: "y"; from: 6; to: 0; duration: SpotterMotion.swapMs; easing: SpotterMotion.swap }
            NumberAnimation { target: current; property: "opacity"; from: 0; to: 1; duration: SpotterMotion.swapMs; easing: SpotterMotion.swap }
            NumberAnimation { target: leaving; property: "y"; from: 0; to: 6; duration: SpotterMotion.swapMs; easing: SpotterMotion.swap }
            NumberAnimation { target: leaving; property: "opacity"; from: 1; to: 0; duration: SpotterMotion.swapMs; easing: SpotterMotion.swap }
        }
    }

    // One step's demo in the demo place, made for one step; steps without a
    // demo leave the place empty.
    component DemoLayer: Loader {
        id: layer
        property int step: -1
        /// Going: a new step's demo takes the place.
        property bool leaving: false

        objectName: leaving ? "spotterTourDemoLeaving" : "spotterTourDemoLayer"
        // As wide as the place, as tall as the demo: its content sits at the top.
        width: parent ? parent.width : 0

        function fadeIn() { fading.to = 1; fading.restart() }
        function fadeOut() { fading.to = 0; fading.restart() }
        NumberAnimation {
            id: fading
            target: layer
            property: "opacity"
            duration: SpotterMotion.swapMs
            easing: SpotterMotion.swap
            onFinished: if (layer.leaving) layer.destroy()
        }
    }
    Component { id: demoLayer; DemoLayer {} }

    // The demo of each step, in tour order.
    function demoFor(step) {
        switch (step) {
        case 0: return welcomeDemo
        case 1: return permissionsDemo
        case 2: case 3: return stepsDemo
        case 4: return askDemo
        case 5: return listenDemo
        case 6: return modesDemo
        case 7: return privacyDemo
        case 8: return cheatSheet
        }
        return null
    }
    Component {
        id: welcomeDemo
        SpotterWelcomeDemo {
            kit: root.tour.kit
            tiles: root.tour.welcomeTiles
        }
    }
    Component {
        id: permissionsDemo
        SpotterPermissionsDemo {
            kit: root.tour.kit
        }
    }
    Component {
        id: stepsDemo
        SpotterStepsDemo {
            labels: root.tour.boxes
            done: root.tour.boxesDone
        }
    }
    Component {
        id: askDemo
        SpotterAskDemo {
            kit: root.tour.kit
            running: root.tour.phase === 2
            answer: SpotterTourSamples.answer
        }
    }
    Component {
        id: listenDemo
        SpotterListenDemo {
            kit: root.tour.kit
            phase: root.tour.phase
            lines: SpotterTourSamples.lines
            suggestion: SpotterTourSamples.suggestion
        }
    }
    Component {
        id: modesDemo
        SpotterModesDemo {
            kit: root.tour.kit
            tour: root.tour
        }
    }
    Component {
        id: privacyDemo
        SpotterPrivacyDemo {
            kit: root.tour.kit
            badges: SpotterTourSamples.badges
        }
    }
    Component {
        id: cheatSheet
        SpotterCheatSheet {
            kit: root.tour.kit
            tour: root.tour
        }
    }

    /// The height the step's content takes: the panel is no taller, so a
    /// short demo leaves no empty band above the buttons.
    implicitHeight: content.item ? (content.item as Item).implicitHeight : 0

    // Drawn only with a model: the panel always gives one.
    Loader {
        id: content
        anchors.fill: parent
        active: root.tour !== null
        sourceComponent: ColumnLayout {
            spacing: 12

            // The progress marks, the caption and "Skip guide".
            RowLayout {
                Layout.fillWidth: true
                spacing: 5
                Repeater {
                    model: root.tour.marks
                    delegate: Rectangle {
                        required property int modelData
                        objectName: "spotterTourMark"
                        Layout.preferredWidth: modelData === 1 ? 18 : 6
                        Layout.preferredHeight: 6
                        radius: 3
                        color: modelData === 2 ? Theme.fill : Theme.primary
                        opacity: modelData === 0 ? 0.45 : 1
                        Behavior on Layout.preferredWidth {
                            enabled: root.moving
                            NumberAnimation { duration: SpotterMotion.popMs; easing: SpotterMotion.pop }
                        }
                    }
                }
                Item { Layout.fillWidth: true }
                Text {
                    textFormat: Text.PlainText
                    text: "Learn Velto Spotter"
                    font: Theme.vtCaption
                    color: Theme.tertiary
                }
                VeltoButton {
                    objectName: "spotterTourSkip"
                    text: "Skip guide"
                    variant: ButtonLook.Ghost
                    size: ButtonLook.Small
                    onClicked: root.tour.skip()
                }
            }

            // The step's texts.
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                SwapText {
                    objectName: "spotterTourTitle"
                    text: root.tour.title
                    identity: root.tour.titleKey
                    font: Theme.font(18, Font.DemiBold)
                    color: Theme.text
                }
                SwapText {
                    objectName: "spotterTourBody"
                    text: root.tour.body
                    identity: root.tour.bodyKey
                    font: Theme.vtBody
                    color: Theme.secondary
                    wraps: true
                }
            }

            // The step's demo, made afresh whenever the step changes (its
            // timers, typing and entrances start over) and kept through the
            // step's phases; a new step cross-fades with the old.
            Item {
                id: demoSlot
                objectName: "spotterTourDemo"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: current ? current.height : 0
                readonly property int step: root.tour.shown ? root.tour.step : -1
                property Item current: null

                onStepChanged: place()
                Component.onCompleted: place()

                function place() {
                    const old = current
                    current = demoLayer.createObject(demoSlot, {
                        step: step,
                        sourceComponent: root.demoFor(step),
                        opacity: root.moving && old ? 0 : 1
                    })
                    if (!old)
                        return
                    old.leaving = true
                    if (root.moving) {
                        current.fadeIn()
                        old.fadeOut()
                    } else {
                        old.destroy()
                    }
                }
            }

            // The shortcut to press (or the step done) and the buttons.
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Item {
                    id: cue
                    implicitWidth: keyCue.visible ? keyCue.implicitWidth : doneCue.implicitWidth
                    implicitHeight: Math.max(keyCue.implicitHeight, doneCue.implicitHeight)
                    // Either cue enters rising 6 pt while fading in.
                    property int kind: root.tour.cue
                    onKindChanged: if (root.moving && kind !== 0) enter.restart()
                    transform: Translate { id: rise }
                    ParallelAnimation {
                        id: enter
                        NumberAnimation { target: rise; property: "y"; from: 6; to: 0; duration: SpotterMotion.swapMs; easing: SpotterMotion.swap }
                        NumberAnimation { target: cue; property: "opacity"; from: 0; to: 1; duration: SpotterMotion.swapMs; easing: SpotterMotion.swap }
                    }
                    Row {
                        id: keyCue
                        visible: root.tour.cue === 1
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        SpotterRippleKey {
                            objectName: "spotterTourKey"
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.tour.press
                        }
                        Text {
                            objectName: "spotterTourCaption"
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: root.tour.caption
                            font: Theme.vtCaption
                            color: Theme.tertiary
                        }
                    }
                    Row {
                        id: doneCue
                        objectName: "spotterTourDone"
                        visible: root.tour.cue === 2
                        anchors.verticalCenter: parent.verticalCenter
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
                            text: root.tour.caption
                            font: Theme.vtCaption
                            color: Theme.secondary
                        }
                    }
                }
                Item { Layout.fillWidth: true }
                VeltoButton {
                    objectName: "spotterTourBack"
                    visible: root.tour.back
                    text: "Back"
                    variant: ButtonLook.Ghost
                    size: ButtonLook.Small
                    onClicked: root.tour.pressBack()
                }
                VeltoButton {
                    objectName: "spotterTourMain"
                    text: root.tour.mainTitle
                    variant: root.tour.mainPrimary ? ButtonLook.Primary : ButtonLook.Secondary
                    size: ButtonLook.Small
                    minWidth: root.tour.mainMinWidth
                    onClicked: root.tour.pressMain()
                }
            }
        }
    }
}
