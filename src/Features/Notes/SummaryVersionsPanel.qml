pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Velto.Design
import Velto.NotesBody

// The note's summary versions: the Brief on top, then each version written
// (SummaryVersions decides each row: title, detail, marks, tools); the
// label editor opens under the row being renamed.
SidePanel {
    id: root
    property SummaryVersions versions: null

    title: "Summary versions"
    panelWidth: 400
    onClose: if (root.versions) root.versions.close()

    Column {
        width: parent.width
        spacing: 8

        Item {
            id: briefRow
            objectName: "briefRow"
            width: parent.width
            height: briefContent.height + 24 + 4
            readonly property bool active: root.versions ? root.versions.briefActive : true
            Rectangle {
                width: parent.width
                height: parent.height - 4
                radius: 12
                color: parent.active ? Theme.alpha(Theme.primary, 0.1) : Qt.rgba(0, 0, 0, 0.12)
                border.width: 1
                border.color: parent.active ? Theme.alpha(Theme.primary, 0.6) : Theme.hairline
            }
            Row {
                id: briefContent
                x: 12
                y: 12
                spacing: 12
                ShapeMark {
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "doc.text"
                    lit: briefRow.active
                    size: 32
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Row {
                        spacing: 6
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Brief"
                            textFormat: Text.PlainText
                            font: Theme.font(13, Font.DemiBold)
                            color: Theme.text
                        }
                        SymbolImage {
                            objectName: "briefCheck"
                            visible: briefRow.active
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: "checkmark"
                            size: 9
                            color: Theme.primary
                        }
                    }
                    Text {
                        text: "Original \u00B7 always available"
                        textFormat: Text.PlainText
                        font: Theme.font(11.5)
                        color: Theme.tertiary
                    }
                }
            }
            TapHandler {
                onTapped: root.versions.pressBrief()
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }

        WorkspaceLoading {
            objectName: "versionsLoading"
            visible: root.versions ? root.versions.loading : false
            width: parent.width
            height: visible ? implicitHeight + 36 : 0
            text: "Loading versions"
        }
        Text {
            objectName: "versionsEmpty"
            visible: root.versions ? root.versions.emptyShown : false
            width: parent.width
            topPadding: 22
            bottomPadding: 22
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "No generated versions yet. Pick a shape to create one."
            textFormat: Text.PlainText
            font: Theme.vtBody
            color: Theme.secondary
        }

        Repeater {
            model: root.versions ? root.versions.rows : null
            delegate: Item {
                id: row
                required property string versionId
                required property string title
                required property string detail
                required property string symbol
                required property bool active
                required property bool working
                required property bool pressable
                required property bool toolsShown
                required property bool pinned
                required property string pinSymbol
                required property string pinTip
                required property bool renameShown
                required property real rowOpacity
                required property bool editing
                required property string placeholder
                objectName: "version-" + row.versionId
                width: parent ? parent.width : 0
                height: parts.height + 24
                opacity: row.rowOpacity
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: row.active ? Theme.alpha(Theme.primary, 0.1) : Qt.rgba(0, 0, 0, 0.12)
                    border.width: 1
                    border.color: row.active ? Theme.alpha(Theme.primary, 0.6) : Theme.hairline
                }
                Column {
                    id: parts
                    x: 12
                    y: 12
                    width: row.width - 24
                    spacing: 8
                    Item {
                        width: parts.width
                        height: Math.max(main.height, tools.height)
                        Item {
                            id: main
                            width: parts.width - (tools.visible ? tools.width + 12 : 0)
                            height: Math.max(32, texts.height)
                            ShapeMark {
                                symbol: row.symbol
                                lit: row.active
                                working: row.working
                                size: 32
                            }
                            Column {
                                id: texts
                                x: 44
                                width: main.width - 44
                                spacing: 2
                                Row {
                                    spacing: 6
                                    Text {
                                        objectName: "versionTitle"
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: Math.min(implicitWidth, texts.width - 16)
                                        elide: Text.ElideRight
                                        text: row.title
                                        textFormat: Text.PlainText
                                        font: Theme.font(13, Font.DemiBold)
                                        color: Theme.text
                                    }
                                    SymbolImage {
                                        visible: row.active
                                        anchors.verticalCenter: parent.verticalCenter
                                        symbol: "checkmark"
                                        size: 9
                                        color: Theme.primary
                                    }
                                }
                                Text {
                                    objectName: "versionDetail"
                                    width: texts.width
                                    text: row.detail
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    font: Theme.font(11.5)
                                    color: Theme.tertiary
                                }
                            }
                            TapHandler {
                                enabled: row.pressable
                                onTapped: root.versions.press(row.versionId)
                            }
                            HoverHandler {
                                cursorShape: row.pressable && !row.active
                                             ? Qt.PointingHandCursor : Qt.ArrowCursor
                            }
                        }
                        Row {
                            id: tools
                            visible: row.toolsShown
                            anchors.right: parent.right
                            VeltoButton {
                                objectName: "pinButton"
                                variant: ButtonLook.Ghost
                                size: ButtonLook.Small
                                iconOnly: true
                                symbol: row.pinSymbol
                                symbolSize: 10
                                ink: row.pinned ? Theme.primary : Theme.secondary
                                ToolTip.text: row.pinTip
                                ToolTip.visible: hovered
                                ToolTip.delay: 500
                                onClicked: root.versions.togglePin(row.versionId)
                            }
                            VeltoButton {
                                objectName: "renameButton"
                                visible: row.renameShown
                                variant: ButtonLook.Ghost
                                size: ButtonLook.Small
                                iconOnly: true
                                symbol: "pencil"
                                symbolSize: 10
                                ToolTip.text: "Rename"
                                ToolTip.visible: hovered
                                ToolTip.delay: 500
                                onClicked: root.versions.rename(row.versionId)
                            }
                        }
                    }
                    Row {
                        objectName: "labelEditor"
                        visible: row.editing
                        spacing: 8
                        DialogField {
                            id: field
                            objectName: "labelField"
                            width: parts.width - saveButton.width - 8
                            placeholder: row.placeholder
                            text: root.versions ? root.versions.draft : ""
                            onTextEdited: root.versions.draft = text
                            onSubmit: root.versions.save()
                            Keys.onEscapePressed: event => { event.accepted = true; root.versions.cancelEdit() }
                            // Rows are made anew when the number of versions
                            // changes, so the editor may open in a fresh row.
                            onVisibleChanged: if (visible) forceActiveFocus()
                            Component.onCompleted: if (visible) forceActiveFocus()
                        }
                        VeltoButton {
                            id: saveButton
                            objectName: "saveLabel"
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Save"
                            variant: ButtonLook.Secondary
                            size: ButtonLook.Small
                            onClicked: root.versions.save()
                        }
                    }
                }
            }
        }
    }
}
