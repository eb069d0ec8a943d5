pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Velto.Design
import Velto.NotesPage

// The note's header: back control, the title (renamed in place), the meta
// line with its dots, the visibility badge, and on the right the read-only
// label or the toolbar with its More menu. Rules live in NoteDetailPage.
Item {
    id: root
    /// The page drawn; a blank one until the view gives its own.
    property NoteDetailPage page: NoteDetailPage {}
    property string backLabel: ""
    // The badge menu's rows as a script array (their fields are the page's to name).
    readonly property var badgeMenu: page.header.badgeMenu
    implicitHeight: stack.implicitHeight + 24

    Column {
    id: stack
    width: root.width
    spacing: 14

    VeltoButton {
        objectName: "noteBack"
        x: -10
        text: "\u2039 " + root.backLabel
        variant: ButtonLook.Ghost
        size: ButtonLook.Small
        onClicked: root.page.back()
        ToolTip.text: root.page.header.backTip
        ToolTip.visible: hovered
        ToolTip.delay: 500
    }

    Item {
        width: root.width
        height: Math.max(left.height, right.height)

        Column {
            id: left
            width: root.width - right.width - 16
            spacing: 6

            Text {
                objectName: "noteTitle"
                visible: !root.page.header.renaming
                width: parent.width
                text: root.page.header.title
                textFormat: Text.PlainText
                font.pixelSize: 22
                font.bold: true
                color: Theme.text
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                HoverHandler { id: titleHover }
                TapHandler { onTapped: root.page.header.titleClicked() }
                ToolTip.text: root.page.header.renameTip
                ToolTip.visible: titleHover.hovered && !root.page.readOnly
                ToolTip.delay: 500
            }
            TextField {
                id: titleField
                objectName: "noteTitleField"
                visible: root.page.header.renaming
                width: parent.width
                text: root.page.header.draftTitle
                placeholderText: "Title"
                font.pixelSize: 22
                font.bold: true
                color: Theme.text
                leftPadding: 8
                rightPadding: 8
                topPadding: 2
                bottomPadding: 2
                background: Rectangle {
                    radius: 8
                    color: Theme.fill
                    border.width: 1.5
                    border.color: Theme.alpha(Theme.primary, 0.7)
                }
                onTextEdited: root.page.header.draftTitle = text
                onAccepted: root.page.header.commitRename()
                Keys.onEscapePressed: root.page.header.cancelRename()
                Connections {
                    target: root.page.header
                    function onTitleFocusRequested() { titleField.forceActiveFocus() }
                }
            }

            Row {
                objectName: "noteMeta"
                spacing: 8
                Repeater {
                    model: root.page.header.metaItems
                    Row {
                        id: metaItem
                        required property string modelData
                        required property int index
                        spacing: 8
                        Text {
                            text: metaItem.modelData
                            textFormat: Text.PlainText
                            font.pointSize: 9.375 // 12.5 px
                            color: Theme.secondary
                        }
                        Rectangle {
                            // Every item but the last (the date) has its dot.
                            visible: metaItem.index < root.page.header.metaItems.length - 1
                            anchors.verticalCenter: parent.verticalCenter
                            width: 3; height: 3; radius: 1.5
                            color: Theme.tertiary
                        }
                    }
                }
            }

            Rectangle {
                id: badge
                objectName: "visibilityBadge"
                visible: root.page.header.badgeShown
                width: badgeRow.implicitWidth + 18
                height: 24
                radius: 7
                color: root.page.header.badgeVisible ? Theme.alpha(Theme.primary, badgeHover.hovered ? 0.26 : 0.18)
                                              : Qt.rgba(1, 1, 1, badgeHover.hovered ? 0.10 : 0.06)
                border.width: 1
                border.color: root.page.header.badgeVisible ? Theme.alpha(Theme.primary, 0.4) : Theme.hairline
                Row {
                    id: badgeRow
                    x: 9
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    Text {
                        textFormat: Text.PlainText
                        text: root.page.header.badgeVisible ? "Admins can see this note" : "Private to you"
                        font: Theme.vtCaption
                        color: Theme.text
                    }
                }
                HoverHandler { id: badgeHover }
                TapHandler {
                    onTapped: PopUp.show(root.badgeMenu.map(row =>
                        PopUp.item(row.title, row.symbol, row.checked, () => root.page.header.changeVisibility(row.value))), badge)
                }
                ToolTip.text: "Change who can see this note"
                ToolTip.visible: badgeHover.hovered
                ToolTip.delay: 500
            }
        }

        Row {
            id: right
            anchors.right: parent.right
            spacing: 6
            Text {
                objectName: "readOnlyLabel"
                visible: root.page.header.readOnlyLabel !== ""
                topPadding: 4
                text: root.page.header.readOnlyLabel
                textFormat: Text.PlainText
                font: Theme.vtCaption
                color: Theme.secondary
            }
            Repeater {
                model: root.page.header.toolbarShown ? root.page.header.tools : null
                VeltoButton {
                    id: tool
                    required property string key
                    required property string title
                    required symbol
                    required property string help
                    objectName: "tool_" + tool.key
                    text: root.page.header.namedActions ? tool.title : ""
                    iconOnly: !root.page.header.namedActions
                    variant: ButtonLook.Secondary
                    size: ButtonLook.Small
                    onClicked: root.page.sheets.open(tool.key)
                    ToolTip.text: tool.help
                    ToolTip.visible: hovered
                    ToolTip.delay: 500
                }
            }
            Rectangle {
                id: more
                objectName: "moreButton"
                visible: root.page.header.toolbarShown
                y: 2
                width: 28; height: 28; radius: 14
                color: moreHover.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
                // A menu button to a screen reader, named by its tooltip.
                Accessible.role: Accessible.ButtonMenu
                Accessible.name: root.page.header.moreTip
                Accessible.onPressAction: more.openMenu()
                Text {
                    anchors.centerIn: parent
                    Accessible.ignored: true
                    text: "\u2026"
                    font.pixelSize: 13
                    font.bold: true
                    color: moreHover.hovered ? Theme.text : Theme.tertiary
                }
                HoverHandler { id: moreHover }
                TapHandler { onTapped: more.openMenu() }
                function openMenu() {
                    const items = []
                    for (const row of root.page.header.menu) {
                        items.push(PopUp.item(row.title, "", false,
                                              row.enabled ? () => root.page.header.menuAction(row.key) : () => {}))
                        if (row.dividerAfter)
                            items.push(PopUp.separator())
                    }
                    PopUp.show(items, more)
                }
                ToolTip.text: root.page.header.moreTip
                ToolTip.visible: moreHover.hovered
                ToolTip.delay: 500
            }
        }
    }
}
}
