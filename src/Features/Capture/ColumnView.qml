pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velto.Capture
import Velto.Design

// The live-words column: head, levels, the list of turns with the words in
// progress, notices and the note field. What shows when is the model's.
Item {
    id: root
    property alias host: column.host
    property alias capture: column.capture
    readonly property ColumnModel model: column

    ColumnModel { id: column }

    opacity: column.columnOpacity
    Behavior on opacity { SpringAnimation { spring: 6; damping: 1; epsilon: 0.01 } }

    // Glass, then black at 0.55 (0.35 while dim), corner radius 18.
    Rectangle {
        anchors.fill: parent
        radius: 18
        color: Qt.rgba(0, 0, 0, column.backdropOpacity)
        border.color: Theme.hairline
        border.width: 1
    }

    HoverHandler {
        onHoveredChanged: column.pointer(hovered)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Head
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 14; Layout.rightMargin: 14; Layout.topMargin: 12; Layout.bottomMargin: 10
            // Close enough that a short title reads whole beside both buttons.
            spacing: 6
            Item {
                implicitWidth: 8; implicitHeight: 8
                Rectangle { anchors.fill: parent; radius: 4; color: Theme.tertiary; visible: column.paused }
                LiveDot { anchors.fill: parent; visible: !column.paused; color: Theme.primary; beat: column.beat; beatsPerPulse: 15 }
            }
            Text { textFormat: Text.PlainText; text: column.clockText; font: Theme.vtMono; color: Theme.text }
            Text {
                objectName: "columnTitle"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                text: column.titleText
                font: Theme.vtLabel
                color: Theme.secondary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            VeltoButton {
                objectName: "pause"
                visible: column.showPauseStop
                text: column.pauseLabel
                variant: ButtonLook.Secondary
                size: ButtonLook.Small
                onClicked: column.togglePause()
            }
            VeltoButton {
                objectName: "stop"
                visible: column.showPauseStop
                enabled: column.stopEnabled
                text: "Stop"
                variant: ButtonLook.Accent
                size: ButtonLook.Small
                onClicked: column.stop()
            }
            Item {
                implicitWidth: 22; implicitHeight: 22
                Text {
                    anchors.centerIn: parent
                    text: "\u203A"
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: Theme.tertiary
                }
                MouseArea {
                    id: foldArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: column.fold()
                }
                ToolTip.visible: foldArea.containsMouse
                ToolTip.delay: 500
                ToolTip.text: "Tuck the column away (" + (root.host ? root.host.foldKeys : "")
                              + (root.host && root.host.keysPlace !== "" ? " " + root.host.keysPlace : "") + ")"
            }
        }

        // Levels
        Item {
            Layout.fillWidth: true
            visible: column.showLevels
            implicitHeight: levels.implicitHeight + 10
            RowLayout {
                id: levels
                anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 14; rightMargin: 14 }
                spacing: 12
                RowLayout {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    spacing: 8
                    Text { Layout.preferredWidth: 40; text: "You"; font: Theme.vtCaption; color: Theme.tertiary }
                    LevelMeter { level: column.levelYou }
                    Item { Layout.fillWidth: true }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    spacing: 8
                    Text { Layout.preferredWidth: 40; text: "Others"; font: Theme.vtCaption; color: Theme.tertiary }
                    LevelMeter { level: column.levelOthers; quiet: column.othersQuiet }
                    Item { Layout.fillWidth: true }
                }
            }
            Hairline { anchors.bottom: parent.bottom; width: parent.width }
        }

        // Turns
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            // Only the turns in sight are items: a two-hour recording's
            // turns are rows of the model, laid out as they scroll into view.
            ListView {
                id: list
                objectName: "turns"
                anchors.fill: parent
                model: column.rows
                spacing: 12
                // The room the status line and the words in progress take.
                readonly property real above: statusLine.visible ? statusLine.implicitHeight + 12 : 0
                readonly property real below: partials.visible ? partials.implicitHeight + 12 : 0
                // A short list sits at the bottom, over the words in progress.
                topMargin: Math.max(14 + above, height - contentHeight - 14 - below)
                bottomMargin: 14 + below
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                // The end as a distance below the top of the visible area.
                readonly property real end: originY + contentHeight + below - contentY
                // A list that follows stays at its end when it grows or its
                // area changes. The area is the model's before the list
                // moves for it: an end measured against the area as it was
                // read a list that grew taller as one scrolled up, and it
                // stopped following.
                onHeightChanged: {
                    column.viewport = height
                    if (column.following)
                        toEnd()
                }
                onContentHeightChanged: if (column.following) toEnd()
                onBottomMarginChanged: if (column.following) toEnd()
                // The end moves against the visible area only by scrolling
                // (the user's or the jumps above); growth below an area
                // scrolled up leaves it as it was.
                onContentYChanged: column.endReported(end)
                Component.onCompleted: {
                    column.viewport = height
                    toEnd()
                }

                function toEnd() { contentY = Math.max(-topMargin, originY + contentHeight + bottomMargin - height) }

                // The status line above the turns and the words in progress
                // below them scroll with the turns, in the room the list's
                // margins leave at either end.
                Text {
                    id: statusLine
                    parent: list.contentItem
                    x: 14
                    y: list.originY - list.above
                    width: list.width - 28
                    textFormat: Text.PlainText
                    visible: column.statusText !== ""
                    text: column.statusText
                    wrapMode: Text.Wrap
                    font: Theme.vtCaption
                    color: Theme.tertiary
                }

                delegate: Item {
                    id: row
                    required property string name
                    required property string time
                    required property string text
                    required property bool mine
                    required property bool you
                    x: 14
                    width: list.width - 28
                    implicitHeight: rowBody.implicitHeight + (mine ? 16 : 0)
                    Rectangle {
                        anchors.fill: parent
                        visible: row.mine
                        radius: 10
                        color: Theme.alpha(Theme.primary, 0.1)
                        clip: true
                        Rectangle { width: 2; height: parent.height; color: Theme.primary }
                    }
                    ColumnLayout {
                        id: rowBody
                        anchors { left: parent.left; right: parent.right; top: parent.top; margins: row.mine ? 8 : 0 }
                        spacing: 3
                        RowLayout {
                            spacing: 6
                            Text {
                                textFormat: Text.PlainText
                                text: row.name
                                font: Theme.vtCaption
                                color: row.mine ? Theme.primary : row.you ? Theme.secondary : Theme.tertiary
                            }
                            Text { textFormat: Text.PlainText; text: row.time; font.family: "monospace"; font.pixelSize: 11; color: Theme.tertiary }
                        }
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: row.text
                            wrapMode: Text.Wrap
                            font: Theme.vtBody
                            lineHeightMode: Text.FixedHeight
                            lineHeight: fontMetrics.height + 3
                            color: row.mine || row.you ? Theme.text : Theme.secondary
                        }
                    }
                }

                ColumnLayout {
                    id: partials
                    parent: list.contentItem
                    x: 14
                    y: list.originY + list.contentHeight + 12
                    width: list.width - 28
                    visible: column.othersPartial !== "" || column.ownPartial !== ""
                    spacing: 12
                    ColumnLayout {
                        Layout.fillWidth: true
                        visible: column.othersPartial !== ""
                        spacing: 3
                        Text { text: "Others"; font: Theme.vtCaption; color: Theme.tertiary }
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: column.othersPartial
                            wrapMode: Text.Wrap
                            font: Theme.vtBody
                            color: Theme.alpha(Theme.secondary, 0.6)
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        visible: column.ownPartial !== ""
                        spacing: 3
                        Text { text: "You"; font: Theme.vtCaption; color: Theme.secondary }
                        Flow {
                            Layout.fillWidth: true
                            spacing: 3
                            Text {
                                textFormat: Text.PlainText
                                width: Math.min(implicitWidth, parent.width - 9)
                                text: column.ownPartial
                                wrapMode: Text.Wrap
                                font: Theme.vtBody
                                color: Theme.alpha(Theme.text, 0.45)
                            }
                            Caret { objectName: "caret"; visible: column.ownPartial !== ""; fade: column.caretOpacity }
                        }
                    }
                }
            }
            FontMetrics { id: fontMetrics; font: Theme.vtBody }

            Connections {
                target: column
                // The linter of this Qt reads Qt.callLater as a value.
                function onScrollToEnd() { Qt.callLater(list.toEnd) } // qmllint disable type
            }

            NumberAnimation {
                id: latestMove
                target: list
                property: "contentY"
                to: Math.max(-list.topMargin, list.originY + list.contentHeight + list.bottomMargin - list.height)
                duration: 200
                easing.type: Easing.OutCubic
            }
        }

        // "Latest" under the list, never over its newest words.
        Item {
            Layout.fillWidth: true
            visible: !column.following
            implicitHeight: latest.implicitHeight + 12
            VeltoButton {
                id: latest
                objectName: "latest"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: parent.top
                text: "Latest"
                variant: ButtonLook.Secondary
                size: ButtonLook.Small
                onClicked: latestMove.start()
            }
        }

        // Call ended
        NoticeRow {
            objectName: "callEndedRow"
            visible: column.showCallEnded
            text: column.callEndedText
            digits: true
            VeltoButton {
                visible: column.showKeep
                text: "Keep recording"
                variant: ButtonLook.Secondary
                size: ButtonLook.Small
                onClicked: column.keepRecording()
            }
        }
        // Other side
        NoticeRow {
            visible: column.showOtherSide
            text: column.othersNotice
            VeltoButton {
                objectName: "allow"
                visible: column.showAllow
                text: "Allow"
                variant: ButtonLook.Secondary
                size: ButtonLook.Small
                onClicked: column.allow()
            }
        }
        // Warning
        NoticeRow {
            visible: column.showWarning
            text: column.warningText
            live: true
        }

        // Foot
        Item {
            Layout.fillWidth: true
            visible: column.showFoot
            implicitHeight: foot.implicitHeight + 28
            Hairline { anchors.top: parent.top; width: parent.width }
            ColumnLayout {
                id: foot
                anchors { fill: parent; margins: 14 }
                spacing: 6
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: field.implicitHeight + 14
                    radius: 10
                    color: Theme.fill
                    border.width: 1
                    border.color: field.activeFocus ? Theme.alpha(Theme.primary, 0.7) : Theme.hairline
                    TextInput {
                        id: field
                        objectName: "noteField"
                        anchors { fill: parent; leftMargin: 10; rightMargin: 10; topMargin: 7; bottomMargin: 7 }
                        font.pixelSize: 12
                        color: Theme.text
                        clip: true
                        onAccepted: { column.submit(text); text = "" }
                        Text {
                            anchors.fill: parent
                            visible: field.text === ""
                            text: "Type a note, it gets the time"
                            font: field.font
                            color: Theme.tertiary
                        }
                        TapHandler {
                            // The panel takes the keyboard only now.
                            onTapped: {
                                // The edge panel's window is the platform's own
                                // type, which QML does not know by name.
                                const panel = field.Window.window
                                if (panel && panel.takeKeyboard) // qmllint disable property
                                    panel.takeKeyboard() // qmllint disable property
                                field.forceActiveFocus()
                            }
                        }
                    }
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 4
                    Text { textFormat: Text.PlainText; text: root.host ? root.host.momentKeys : ""; font: Theme.vtCaption; color: Theme.secondary }
                    Text { text: "marks a moment \u00B7"; font.pixelSize: 11; color: Theme.tertiary }
                    Text { textFormat: Text.PlainText; text: root.host ? root.host.foldKeys : ""; font: Theme.vtCaption; color: Theme.secondary }
                    Text { text: "tucks the column away"; font.pixelSize: 11; color: Theme.tertiary }
                    // Without a system-wide watch the keys work only here.
                    Text {
                        objectName: "columnKeysPlace"
                        visible: text !== ""
                        textFormat: Text.PlainText
                        text: root.host && root.host.keysPlace !== "" ? "(" + root.host.keysPlace + ")" : ""
                        font.pixelSize: 11
                        color: Theme.tertiary
                    }
                }
            }
        }
    }
}
