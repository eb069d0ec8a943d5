import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.Command
import Velto.ThinkingOrbs

// Its rows and previews reach the palette's ids from Loaders; Qt 6.4 refuses
// to load bound components through a Loader, so they stay unbound and the
// linter is told their outer ids resolve.
// qmllint disable unqualified

// The command palette over the whole window: a dimmed backdrop and, near
// the top, the panel with the search field, the grouped list, the preview
// of the selected item and the footer. What it shows comes from the
// palette model; Return, the arrows, Ctrl+C and Escape are the store's
// keys. A click on the backdrop closes it.
Item {
    id: root
    signal close()

    required property CommandStore store

    objectName: "CommandPalette"

    CommandPaletteModel {
        id: paletteModel
        store: root.store
    }

    Rectangle {
        objectName: "paletteBackdrop"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.3)
        MouseArea {
            anchors.fill: parent
            onClicked: root.close()
        }
    }

    Shadow {
        caster: panel
        color: Qt.rgba(0, 0, 0, 0.55)
        blur: 40
        offsetY: 30
        radius: 16
    }
    Rectangle {
        id: panel
        objectName: "palettePanel"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 88
        width: 880
        height: column.implicitHeight
        radius: 16
        color: Qt.rgba(26 / 255, 26 / 255, 30 / 255, 0.9)
        border.color: Qt.rgba(1, 1, 1, 0.12)
        border.width: 1
        clip: true

        // The glass under the panel's tint: nothing blurs what lies behind
        // a window region here, so it is the window's own dark, opaque,
        // and the page and the shadow don't show through the panel.
        Rectangle {
            z: -1
            anchors.fill: parent
            radius: parent.radius
            color: Qt.rgba(14 / 255, 14 / 255, 18 / 255, 1)
        }

        // Clicks inside the panel stay inside.
        MouseArea { anchors.fill: parent }

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 54
                Layout.leftMargin: 18
                Layout.rightMargin: 18
                spacing: 12
                SymbolImage {
                    symbol: "magnifyingglass"
                    size: 15
                    color: Theme.secondary
                }
                TextInput {
                    id: search
                    objectName: "paletteSearch"
                    Layout.fillWidth: true
                    font: Theme.font(16)
                    color: Theme.text
                    selectionColor: Theme.alpha(Theme.primary, 0.5)
                    clip: true
                    focus: true
                    text: root.store ? root.store.query : ""
                    onTextEdited: if (root.store) root.store.query = text
                    Keys.onEscapePressed: root.close()
                    // The search keeps the keyboard: Tab would take it to
                    // the page behind the backdrop.
                    Keys.onTabPressed: (event) => event.accepted = true
                    Keys.onBacktabPressed: (event) => event.accepted = true
                    Component.onCompleted: forceActiveFocus()
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: search.text === ""
                        textFormat: Text.PlainText
                        text: "Search everything"
                        font: search.font
                        color: Theme.tertiary
                    }
                }
                ThinkingOrb {
                    visible: root.store ? root.store.searching : false
                    Layout.preferredWidth: 20
                    Layout.preferredHeight: 20
                    orbState: OrbCanvas.Working
                    orbSize: OrbCanvas.Px20
                    theme: OrbCanvas.Dark
                    tint: Theme.primary
                    speed: 1
                    paused: !visible
                    reduceMotion: Theme.reduceMotion
                }
                Cap { text: "esc"; capHeight: 20; textSize: 10.5 }
            }
            Hairline {}
            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: paletteModel.bodyHeight(root.height)
                spacing: 0

                ListView {
                    id: list
                    objectName: "paletteList"
                    Layout.preferredWidth: 320
                    Layout.fillHeight: true
                    clip: true
                    topMargin: 6
                    bottomMargin: 6
                    leftMargin: 6
                    rightMargin: 6
                    boundsBehavior: Flickable.StopAtBounds
                    model: paletteModel.rows
                    delegate: Loader {
                        id: slot
                        required property var modelData
                        width: ListView.view.width - 12
                        sourceComponent: slot.modelData.type === "item" ? itemRow
                                       : slot.modelData.type === "shortcut" ? shortcutRow
                                       : slot.modelData.type === "nothing" ? nothingFound : headerRow
                        Component {
                            id: itemRow
                            CommandRow {
                                row: slot.modelData
                                onRun: if (root.store) root.store.runId(slot.modelData.id)
                                onHovered: if (root.store) root.store.selectId(slot.modelData.id)
                            }
                        }
                        Component {
                            id: shortcutRow
                            Item {
                                objectName: "shortcutRow"
                                implicitHeight: 30
                                Text {
                                    x: 10
                                    width: parent.width - 20 - shortcutCap.width - 8
                                    anchors.verticalCenter: parent.verticalCenter
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    text: slot.modelData.title
                                    font: Theme.font(12.5)
                                    color: Theme.secondary
                                }
                                Cap {
                                    id: shortcutCap
                                    anchors.right: parent.right
                                    anchors.rightMargin: 10
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: slot.modelData.key
                                    capHeight: 20
                                }
                            }
                        }
                        Component {
                            id: headerRow
                            Text {
                                textFormat: Text.PlainText
                                text: slot.modelData.title
                                leftPadding: 10
                                rightPadding: 10
                                topPadding: slot.modelData.type === "error" ? 8 : 10
                                bottomPadding: slot.modelData.type === "error" ? 8 : 4
                                wrapMode: Text.Wrap
                                font: slot.modelData.type === "error" ? Theme.font(11.5) : Theme.font(11, Font.Medium)
                                color: Theme.tertiary
                            }
                        }
                        Component {
                            id: nothingFound
                            Column {
                                objectName: "nothingFound"
                                topPadding: 30
                                bottomPadding: 30
                                spacing: 4
                                Text {
                                    width: slot.width
                                    horizontalAlignment: Text.AlignHCenter
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    text: slot.modelData.title
                                    font: Theme.font(13, Font.DemiBold)
                                    color: Theme.text
                                }
                                Text {
                                    width: slot.width
                                    leftPadding: 10
                                    rightPadding: 10
                                    horizontalAlignment: Text.AlignHCenter
                                    wrapMode: Text.Wrap
                                    textFormat: Text.PlainText
                                    text: slot.modelData.text
                                    font: Theme.font(12.5)
                                    color: Theme.secondary
                                }
                            }
                        }
                    }
                    // Keep a row moved to by the keys in sight, moving as little as can be.
                    Connections {
                        target: paletteModel
                        function onRowsChanged() { list.reveal() }
                    }
                    property string revealed: ""
                    function reveal() {
                        if (paletteModel.selectedId === revealed) return
                        revealed = paletteModel.selectedId
                        for (let i = 0; i < paletteModel.rows.length; ++i)
                            if (paletteModel.rows[i].id === revealed) { positionViewAtIndex(i, ListView.Contain); return }
                    }
                }
                Hairline { vertical: true }
                Item {
                    id: previewPane
                    objectName: "palettePreview"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    readonly property var preview: paletteModel.preview
                    Text {
                        anchors.centerIn: parent
                        visible: previewPane.preview.kind === "none"
                        textFormat: Text.PlainText
                        text: "Nothing to show."
                        font: Theme.font(12.5)
                        color: Theme.secondary
                    }
                    Loader {
                        anchors.fill: parent
                        active: previewPane.preview.kind === "note"
                        sourceComponent: NotePreview {
                            preview: previewPane.preview
                            onOpen: if (root.store) root.store.openNoteId(previewPane.preview.id, -1)
                            onSecond: if (root.store) {
                                if (previewPane.preview.secondMs >= 0)
                                    root.store.openNoteId(previewPane.preview.id, previewPane.preview.secondMs)
                                else
                                    root.store.copySummaryId(previewPane.preview.id)
                            }
                        }
                    }
                    Loader {
                        anchors.fill: parent
                        active: ["dictation", "action", "setting"].indexOf(previewPane.preview.kind) >= 0
                        sourceComponent: ItemPreview {
                            preview: previewPane.preview
                            onRun: if (root.store) root.store.runId(previewPane.preview.id)
                            onOpenDictation: if (root.store) root.store.openInDictation()
                        }
                    }
                }
            }
            Hairline {}
            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 36
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                spacing: 14
                Repeater {
                    model: paletteModel.hints
                    Row {
                        id: hint
                        required property string key
                        required property string label
                        spacing: 4
                        Cap { text: hint.key; capHeight: 18; textSize: 10.5 }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: hint.label
                            font: Theme.font(11)
                            color: Theme.tertiary
                        }
                    }
                }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
                Text {
                    id: status
                    objectName: "paletteStatus"
                    Layout.maximumWidth: 380
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: paletteModel.status
                    font: Theme.font(11)
                    color: Theme.tertiary
                    Behavior on text {
                        SequentialAnimation {
                            NumberAnimation { target: status; property: "opacity"; to: 0; duration: Theme.reduceMotion ? 0 : 75 }
                            PropertyAction {}
                            NumberAnimation { target: status; property: "opacity"; to: 1; duration: Theme.reduceMotion ? 0 : 75; easing.type: Easing.OutCubic }
                        }
                    }
                }
            }
        }
    }
}
