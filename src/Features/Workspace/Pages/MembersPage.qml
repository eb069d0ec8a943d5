pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.Shell
import Velto.Workspace

// The Members page: seats, the invite row, the roster with its role pills
// and row menus, the removal question and the notice line. What it shows
// and allows is decided by `members` (MembersView).
Item {
    id: root
    /// The app's workspace store.
    required property WorkspaceStore store
    objectName: "MembersPage"

    readonly property MembersView members: MembersView {
        objectName: "membersView"
        store: root.store
    }
    Component.onCompleted: members.show()

    // The question drawn: the open one, kept while it fades out.
    property var drawnAsk: null
    // The question as a plain object: its fields are the view's to name.
    readonly property var question: members.confirm
    readonly property int questionId: question.id !== undefined ? question.id : 0
    onQuestionIdChanged: {
        if (questionId === 0)
            return
        const id = questionId
        drawnAsk = Object.assign({}, members.confirm, {action: () => root.members.confirmRemove(id)})
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + 40 + 104
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        // Plain columns with fixed widths: wrapped text inside nested
        // layouts loops the polish.
        Column {
            id: column
            width: Math.min(1180, scroller.width - 80)
            x: Math.max(40, (scroller.width - width) / 2)
            y: 40
            spacing: 0

            // 1. The header row.
            Item {
                width: column.width
                height: Math.max(header.implicitHeight, inviteButton.visible ? inviteButton.implicitHeight : 0)
                PageHeader {
                    id: header
                    objectName: "membersHeader"
                    width: parent.width - (inviteButton.visible ? inviteButton.width + 20 : 0)
                    title: "Members"
                    subtitle: root.members.subtitle
                }
                VeltoButton {
                    id: inviteButton
                    objectName: "inviteMembersButton"
                    anchors.right: parent.right
                    visible: root.members.state === "workspace" && root.members.canManage
                    text: "Invite members"
                    symbol: "person.badge.plus"
                    variant: ButtonLook.Primary
                    size: ButtonLook.Medium
                    enabled: root.members.inviteButtonEnabled
                    onClicked: root.members.toggleInvite()
                }
            }

            // Not in a workspace.
            Text {
                objectName: "noWorkspaceLine"
                textFormat: Text.PlainText
                width: column.width
                topPadding: 20
                visible: root.members.state === "none"
                text: root.members.noWorkspaceLine
                font: Theme.vtBody
                color: Theme.secondary
                wrapMode: Text.Wrap
            }

            // Not loaded yet.
            Item {
                width: column.width
                height: 32 + workspaceLoading.implicitHeight
                visible: root.members.state === "loading"
                WorkspaceLoading {
                    id: workspaceLoading
                    objectName: "workspaceLoading"
                    y: 32
                    width: parent.width
                    text: "Fetching your workspace"
                }
            }

            // 2. The seat tiles.
            Item {
                width: column.width
                height: 28 + tiles.height
                visible: root.members.state === "workspace"
                Grid {
                    id: tiles
                    objectName: "seatTiles"
                    y: 28
                    width: parent.width
                    columns: Math.max(1, Math.min(4, Math.floor((width + 12) / (200 + 12))))
                    rowSpacing: 12
                    columnSpacing: 12
                    Repeater {
                        model: root.members.tiles
                        StatTile {
                            required symbol
                            required label
                            required value
                            required hint
                            width: (tiles.width - (tiles.columns - 1) * 12) / tiles.columns
                        }
                    }
                }
            }

            // 3. The invite row.
            Item {
                readonly property bool shown: root.members.state === "workspace" && root.members.canManage
                                              && root.members.inviteOpen
                width: column.width
                height: 16 + inviteCard.height
                visible: shown
                Rectangle {
                    id: inviteCard
                    objectName: "inviteRow"
                    y: 16
                    width: parent.width
                    height: inviteContent.height + 32
                    radius: 14
                    color: Theme.alpha(Theme.fill, 0.6)
                    border.width: 1
                    border.color: Theme.hairline
                    opacity: parent.shown ? 1 : 0
                    Behavior on opacity { SpringAnimation { spring: 6; damping: 0.85; epsilon: 0.01 } }

                    Item {
                        id: inviteContent
                        x: 16
                        y: 16
                        width: parent.width - 32
                        height: root.members.isFull ? fullText.implicitHeight : inviteLine.implicitHeight

                        Text {
                            id: fullText
                            objectName: "fullSentence"
                            textFormat: Text.PlainText
                            width: parent.width
                            visible: root.members.isFull
                            text: root.members.fullSentence
                            font: Theme.vtBody
                            color: Theme.secondary
                            wrapMode: Text.Wrap
                        }
                        RowLayout {
                            id: inviteLine
                            width: parent.width
                            visible: !root.members.isFull
                            spacing: 8
                            DialogField {
                                id: emailField
                                objectName: "inviteEmail"
                                Layout.fillWidth: true
                                placeholder: "name@company.com"
                                text: root.members.email
                                onTextEdited: root.members.email = text
                                onSubmit: root.members.send()
                            }
                            MenuPill {
                                objectName: "inviteRole"
                                pillWidth: 130
                                value: root.members.role
                                options: root.members.roleChoices
                                onPick: id => root.members.role = id
                            }
                            VeltoButton {
                                objectName: "sendInviteButton"
                                text: "Send invite"
                                variant: ButtonLook.Secondary
                                size: ButtonLook.Medium
                                minWidth: 104
                                loading: root.members.inviting
                                enabled: root.members.canSend
                                onClicked: root.members.send()
                            }
                        }
                    }
                }
            }

            // 4. The roster.
            Item {
                width: column.width
                height: 16 + rosterCard.height
                visible: root.members.state === "workspace"
                Rectangle {
                    id: rosterCard
                    objectName: "roster"
                    y: 16
                    width: parent.width
                    height: roster.height
                    radius: 14
                    color: Theme.alpha(Theme.fill, 0.6)
                    border.width: 1
                    border.color: Theme.hairline
                    clip: true

                    Column {
                        id: roster
                        width: parent.width

                        Item {
                            width: roster.width
                            height: heads.implicitHeight + 20
                            RowLayout {
                                id: heads
                                x: 16
                                y: 10
                                width: parent.width - 32
                                spacing: 12
                                Repeater {
                                    model: [["Member", -1], ["Role", 140], ["Status", 110], ["", 32]]
                                    Text {
                                        id: heading
                                        required property var modelData
                                        textFormat: Text.PlainText
                                        Layout.fillWidth: heading.modelData[1] < 0
                                        Layout.preferredWidth: heading.modelData[1] < 0 ? -1 : heading.modelData[1]
                                        text: heading.modelData[0]
                                        font: Theme.font(11, Font.DemiBold)
                                        color: Theme.tertiary
                                    }
                                }
                            }
                        }
                        Hairline { width: roster.width }

                        Item {
                            width: roster.width
                            height: rosterLoading.implicitHeight + 56
                            visible: root.members.rosterLoadingRow
                            WorkspaceLoading {
                                id: rosterLoading
                                objectName: "rosterLoading"
                                x: 16
                                y: 28
                                width: parent.width - 32
                                text: "Fetching the members"
                            }
                        }

                        Repeater {
                            objectName: "rosterRows"
                            model: root.members.rows
                            Column {
                                id: memberRow
                                required property string kind
                                required property string rowId
                                required property string initials
                                required property string title
                                required property string subtitle
                                required property bool pending
                                required property string role
                                required property string roleText
                                required property bool pill
                                required property bool pillEnabled
                                required property bool menu
                                required property bool menuEnabled
                                required property string menuItem
                                required property string help
                                required property string status
                                required property bool lit
                                width: roster.width
                                RosterRow {
                                    width: parent.width
                                    kind: memberRow.kind
                                    initials: memberRow.initials
                                    title: memberRow.title
                                    subtitle: memberRow.subtitle
                                    pending: memberRow.pending
                                    role: memberRow.role
                                    roleText: memberRow.roleText
                                    pill: memberRow.pill
                                    pillEnabled: memberRow.pillEnabled
                                    menu: memberRow.menu
                                    menuEnabled: memberRow.menuEnabled
                                    menuItem: memberRow.menuItem
                                    help: memberRow.help
                                    status: memberRow.status
                                    lit: memberRow.lit
                                    roleChoices: root.members.roleChoices
                                    onPickRole: role => root.members.pickRole(memberRow.rowId, role)
                                    onMenuChosen: memberRow.kind === "member" ? root.members.askRemove(memberRow.rowId)
                                                                              : root.members.revoke(memberRow.rowId)
                                }
                                Hairline {
                                    x: 16
                                    width: parent.width - 16
                                }
                            }
                        }

                        Text {
                            objectName: "rosterEmpty"
                            textFormat: Text.PlainText
                            width: roster.width
                            topPadding: 32
                            bottomPadding: 32
                            horizontalAlignment: Text.AlignHCenter
                            visible: root.members.rosterEmpty
                            text: "No members yet."
                            font: Theme.vtBody
                            color: Theme.secondary
                        }
                    }
                }
            }
        }
    }

    // The removal question, over the page.
    ConfirmDialog {
        objectName: "removeConfirm"
        anchors.fill: parent
        readonly property bool asking: root.questionId !== 0
        visible: asking
        enabled: asking
        ask: root.drawnAsk
        onClose: root.members.closeConfirm()
    }

    NoticeLine {
        objectName: "membersNotice"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        line: root.members.noticeLine === undefined ? null : root.members.noticeLine
        isError: root.members.noticeIsError
        onClear: root.members.dismissNotice()
    }
}
