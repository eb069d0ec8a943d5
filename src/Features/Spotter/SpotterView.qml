import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velto.Design
import Velto.Spotter
import Velto.ThinkingOrbs

// The content is a Loader's component, so it waits for its model; the
// linter is told its outer ids resolve.
// qmllint disable unqualified

// The floating panel's content: the pill, and below it while open the card
// with the question field and the answer. What shows is decided by the
// model; every control makes one call on it.
Item {
    id: root
    required property SpotterModel model
    // The glass of the pill and the card: black at 0.42 over the dark fill,
    // opaque, so that with a compositor nothing behind shows through it.
    component Glass: Rectangle {
        color: Qt.rgba(0.09, 0.09, 0.11, 1)
        border.width: 1
        border.color: Theme.hairline
        Rectangle { anchors.fill: parent; radius: parent.radius; color: Qt.rgba(0, 0, 0, 0.42) }
    }

    // Drawn only with a model: the maker always gives one.
    Loader {
        anchors.fill: parent
        active: root.model !== null
        sourceComponent: Item {
            Column {
                id: panelColumn
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: parent.top
                spacing: 8
                // The window is as tall as what the open panel shows: a
                // short card leaves no empty (and, without a compositor,
                // black) area under it.
                onHeightChanged: if (root.model.card !== 0) root.model.contentHeight(panelColumn.height)
                Connections {
                    target: root.model
                    function onChanged() {
                        if (root.model.card !== 0)
                            root.model.contentHeight(panelColumn.height)
                    }
                }

                // The pill; dragging any free part of it moves the panel.
                Item {
                    id: pill
                    width: root.width
                    height: 52
                    Glass { anchors.fill: parent; radius: height / 2 }
                    MouseArea {
                        anchors.fill: parent
                        onPressed: root.Window.window.startSystemMove()
                    }
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        spacing: 10

                        Item {
                            Layout.preferredWidth: 22
                            Layout.preferredHeight: 30
                            VeltoMark { anchors.centerIn: parent; size: 18; color: Theme.text }
                        }
                        AbstractButton {
                            id: modeButton
                            objectName: "spotterMode"
                            Layout.preferredHeight: 30
                            implicitWidth: contentItem.implicitWidth
                            ToolTip.text: "Mode"
                            ToolTip.visible: hovered
                            Accessible.name: "Mode: " + root.model.modeName
                            ToolTip.delay: 500
                            hoverEnabled: true
                            contentItem: Row {
                                spacing: 4
                                Text {
                                    textFormat: Text.PlainText
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: root.model.modeName
                                    font: Theme.vtLabel
                                    color: Theme.text
                                    elide: Text.ElideRight
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "\u2304"
                                    font.pixelSize: 9
                                    font.weight: Font.DemiBold
                                    color: Theme.tertiary
                                }
                            }
                            onClicked: root.showModes(modeButton)
                        }
                        Item { Layout.fillWidth: true }
                        LiveDot {
                            objectName: "spotterLive"
                            visible: root.model.liveDot
                            Layout.preferredWidth: 8
                            Layout.preferredHeight: 8
                            color: Theme.primary
                            HoverHandler { id: liveHover }
                            ToolTip.text: root.model.liveHelp
                            ToolTip.visible: liveHover.hovered
                            ToolTip.delay: 500
                        }
                        VeltoButton {
                            objectName: "spotterListen"
                            visible: root.model.listenButton
                            text: root.model.listenTitle
                            variant: root.model.listenAccent ? ButtonLook.Accent : ButtonLook.Secondary
                            size: ButtonLook.Small
                            minWidth: 64
                            ToolTip.text: root.model.listenHelp
                            ToolTip.visible: hovered
                            ToolTip.delay: 500
                            onClicked: root.model.toggleListening()
                        }
                        VeltoButton {
                            objectName: "spotterOpen"
                            symbol: root.model.openUp ? "chevron.up" : "chevron.down"
                            iconOnly: true
                            variant: ButtonLook.Secondary
                            size: ButtonLook.Small
                            ToolTip.text: root.model.openHelp
                            ToolTip.visible: hovered
                            ToolTip.delay: 500
                            onClicked: root.model.toggleOpen()
                        }
                        Keycap {
                            text: root.model.keycap
                            HoverHandler { id: capHover }
                            ToolTip.text: "Show or hide Velto Spotter"
                            ToolTip.visible: capHover.hovered
                            ToolTip.delay: 500
                        }
                        // Speaking up on its own: the lone spark, or the cards waiting.
                        ProactivePillMark {
                            objectName: "proactiveMark"
                            mark: root.model.mark
                            text: root.model.markText
                            onOpen: root.model.openCards()
                        }
                    }
                }

                // The guided tour's card in the card's place while a tour runs.
                Item {
                    visible: root.model.card === 1
                    width: 640
                    // As tall as the step needs, up to 480.
                    height: Math.min(480, learnCard.implicitHeight + 32)
                    Glass { anchors.fill: parent; radius: 20 }
                    SpotterLearnCard {
                        id: learnCard
                        anchors.fill: parent
                        anchors.margins: 16
                        tour: root.model.tour
                    }
                }

                // The card: the working area (the guided tour draws its own card).
                Item {
                    id: card
                    visible: root.model.card === 2
                    width: 640
                    // As tall as its content, up to 480: a longer answer scrolls.
                    height: Math.min(480, Math.ceil(cardLayout.implicitHeight) + 32)
                    Glass { anchors.fill: parent; radius: 20 }
                    ColumnLayout {
                        id: cardLayout
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 12

                        // The question field and its button.
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: fieldRow.implicitHeight + 16
                            radius: 10
                            color: Theme.fill
                            border.width: 1
                            border.color: Theme.hairline
                            RowLayout {
                                id: fieldRow
                                anchors.fill: parent
                                anchors.leftMargin: 12
                                anchors.rightMargin: 12
                                anchors.topMargin: 8
                                anchors.bottomMargin: 8
                                spacing: 8
                                PlainTextField {
                                    id: field
                                    objectName: "spotterField"
                                    Layout.fillWidth: true
                                    text: root.model.input
                                    placeholder: root.model.placeholder
                                    placeholderTextColor: Theme.tertiary
                                    font: Theme.vtBody
                                    color: Theme.text
                                    background: null
                                    onTextEdited: root.model.input = text
                                    onAccepted: root.model.ask()
                                }
                                VeltoButton {
                                    objectName: "spotterAsk"
                                    text: root.model.stopButton ? "Stop" : root.model.askTitle
                                    variant: root.model.stopButton ? ButtonLook.Secondary : ButtonLook.Primary
                                    size: ButtonLook.Small
                                    minWidth: root.model.stopButton ? -1 : 64
                                    onClicked: root.model.stopButton ? root.model.stop() : root.model.ask()
                                }
                            }
                        }
                        Text {
                            objectName: "spotterEarsError"
                            textFormat: Text.PlainText
                            visible: root.model.earsError !== ""
                            text: root.model.earsError
                            font: Theme.vtCaption
                            color: Theme.secondary
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                        }
                        ProactiveSwitchView {
                            objectName: "proactiveSwitch"
                            visible: root.model.proactiveSwitch
                            Layout.fillWidth: true
                            on: root.model.proactiveOn
                            stateText: root.model.proactiveState
                            problem: root.model.proactiveProblem
                            onFlip: wanted => root.model.setProactiveOn(wanted)
                        }
                        // What Spotter put up on its own: filling the card while
                        // idle, held to the panel's cap above an exchange.
                        ProactiveCardsView {
                            objectName: "proactiveCards"
                            visible: root.model.cardsShown
                            model: root.model.proactiveCards
                            cap: root.model.cardsCap
                            Layout.fillWidth: true
                            Layout.fillHeight: root.model.cardsCap < 0
                        }
                        // Idle: which mode, whether the screen is read and the
                        // conversation heard.
                        Text {
                            objectName: "spotterEmptyLine"
                            textFormat: Text.PlainText
                            visible: root.model.answerKind === 0
                            text: root.model.emptyLine
                            font: Theme.vtCaption
                            color: Theme.tertiary
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            verticalAlignment: Text.AlignTop
                        }
                        // The exchange: the question and its chips, then the status
                        // and the answer, scrolling.
                        ColumnLayout {
                            visible: root.model.answerKind === 1
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            spacing: 8
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 6
                                Text {
                                    objectName: "spotterHeader"
                                    textFormat: Text.PlainText
                                    text: root.model.header
                                    font: Theme.vtLabel
                                    color: Theme.secondary
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    Layout.fillWidth: true
                                }
                                Repeater {
                                    model: root.model.chips
                                    delegate: Rectangle {
                                        id: chip
                                        required property string modelData
                                        implicitWidth: chipText.implicitWidth + 16
                                        implicitHeight: chipText.implicitHeight + 6
                                        radius: height / 2
                                        color: Theme.fill
                                        border.width: 1
                                        border.color: Theme.hairline
                                        Text {
                                            id: chipText
                                            anchors.centerIn: parent
                                            textFormat: Text.PlainText
                                            text: chip.modelData
                                            font: Theme.vtCaption
                                            color: Theme.secondary
                                        }
                                    }
                                }
                            }
                            Flickable {
                                id: answerScroll
                                objectName: "spotterAnswerScroll"
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                Layout.preferredHeight: answerColumn.implicitHeight
                                clip: true
                                contentWidth: width
                                contentHeight: answerColumn.implicitHeight
                                boundsBehavior: Flickable.StopAtBounds
                                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                                Column {
                                    id: answerColumn
                                    width: answerScroll.width
                                    spacing: 8
                                    Row {
                                        visible: root.model.statusKind === 1
                                        spacing: 8
                                        ThinkingOrb {
                                            width: 20
                                            height: 20
                                            anchors.verticalCenter: parent.verticalCenter
                                            orbState: OrbCanvas.Working
                                            orbSize: OrbCanvas.Px20
                                            theme: OrbCanvas.Dark
                                            tint: Theme.primary
                                            speed: 1
                                            paused: !visible
                                            reduceMotion: Theme.reduceMotion
                                        }
                                        Text {
                                            anchors.verticalCenter: parent.verticalCenter
                                            textFormat: Text.PlainText
                                            text: root.model.statusText
                                            font: Theme.vtCaption
                                            color: Theme.tertiary
                                        }
                                    }
                                    Text {
                                        objectName: "spotterFailure"
                                        visible: root.model.statusKind === 2
                                        textFormat: Text.PlainText
                                        text: root.model.statusText
                                        font: Theme.vtBody
                                        color: Theme.secondary
                                        width: parent.width
                                        wrapMode: Text.Wrap
                                    }
                                    TextEdit {
                                        objectName: "spotterAnswer"
                                        visible: root.model.answerShown
                                        textFormat: TextEdit.PlainText
                                        text: root.model.answer
                                        readOnly: true
                                        selectByMouse: true
                                        font: Theme.vtBody
                                        color: Theme.text
                                        selectionColor: Theme.primary
                                        width: parent.width
                                        wrapMode: TextEdit.Wrap
                                    }
                                }
                            }
                        }
                        // While listening: the last two speakers, newest last.
                        ColumnLayout {
                            objectName: "spotterStrip"
                            visible: root.model.strip
                            Layout.fillWidth: true
                            spacing: 3
                            Hairline { Layout.bottomMargin: 5 }
                            Text {
                                visible: stripRows.count === 0
                                textFormat: Text.PlainText
                                text: "Listening\u2026"
                                font: Theme.vtCaption
                                color: Theme.tertiary
                            }
                            Repeater {
                                id: stripRows
                                model: root.model.rows
                                delegate: RowLayout {
                                    id: stripRow
                                    required property string label
                                    required property string text
                                    Layout.fillWidth: true
                                    spacing: 6
                                    Text {
                                        textFormat: Text.PlainText
                                        text: stripRow.label
                                        font: Theme.vtCaption
                                        color: Theme.tertiary
                                        Layout.preferredWidth: 38
                                        Layout.alignment: Qt.AlignTop
                                    }
                                    // Two lines at most; a long text gives way at
                                    // its beginning, so the newest words stay.
                                    TextMetrics {
                                        id: tail
                                        font: Theme.vtCaption
                                        text: stripRow.text
                                        elide: Text.ElideLeft
                                        elideWidth: Math.max(2 * stripText.width - 36, 0)
                                    }
                                    Text {
                                        id: stripText
                                        textFormat: Text.PlainText
                                        text: tail.elidedText
                                        font: Theme.vtCaption
                                        color: Theme.secondary
                                        wrapMode: Text.Wrap
                                        maximumLineCount: 2
                                        elide: Text.ElideRight
                                        Layout.fillWidth: true
                                        Layout.alignment: Qt.AlignTop
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Connections {
                target: root.model
                function onFocusTokenChanged() { field.forceActiveFocus() }
                function onScrollRequested(dy: real) {
                    const limit = Math.max(answerScroll.contentHeight - answerScroll.height, 0)
                    answerScroll.contentY = Math.min(Math.max(answerScroll.contentY + dy, 0), limit)
                }
            }

            function showModes(from: Item) {
                const items = [PopUp.header("Mode")]
                for (const row of root.model.modeRows())
                    items.push(PopUp.item(row.name, "", row.checked, () => root.model.selectMode(row.id)))
                items.push(PopUp.separator())
                items.push(PopUp.item("Edit modes\u2026", "", false, () => root.model.editModes()))
                PopUp.show(items, from)
            }
        }
    }
}
