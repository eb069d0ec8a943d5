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
    /// The root object (AppModel).
    property var app: null
    objectName: "MembersPage"

    readonly property MembersView members: MembersView {
        objectName: "membersView"
        store: root.app ? root.app.workspace : null
    }
    Component.onCompleted: members.show()

    // The question drawn: the open one, kept while it fades out.
    property var drawnAsk: null
    readonly property int questionId: members.confirm.id !== undefined ? members.confirm.id : 0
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
        contentHeight: column.implicitHeight + 40 + 104
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column
            width: Math.min(1180, scroller.width - 80)
            x: Math.max(40, (scroller.width - width) / 2)
            y: 40
            spacing: 0

            // 1. The header row.
            RowLayout {
                Layout.fillWidth: true
                spacing: 20
                PageHeader {
                    objectName: "membersHeader"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    title: "Members"
                    subtitle: root.members.subtitle
                }
                VeltoButton {
                    objectName: "inviteMembersButton"
                    Layout.alignment: Qt.AlignTop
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
                Layout.fillWidth: true
                Layout.topMargin: 20
                visible: root.members.state === "none"
                text: root.members.noWorkspaceLine
                font: Theme.vtBody
                color: Theme.secondary
                wrapMode: Text.Wrap
            }

            // Not loaded yet.
            WorkspaceLoading {
                objectName: "workspaceLoading"
                Layout.topMargin: 32
                visible: root.members.state === "loading"
                text: "Fetching your workspace"
            }

            // 2. The seat tiles.
            GridLayout {
                objectName: "seatTiles"
                Layout.fillWidth: true
                Layout.topMargin: 28
                visible: root.members.state === "workspace"
                columns: Math.max(1, Math.floor((column.width + 12) / (200 + 12)))
                rowSpacing: 12
                columnSpacing: 12
                Repeater {
                    model: root.members.tiles
                    StatTile {
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.minimumWidth: 200
                        symbol: modelData.symbol
                        label: modelData.label
                        value: modelData.value
                        hint: modelData.hint
                    }
                }
            }

            // 3. The invite row.
            Rectangle {
                id: inviteCard
                objectName: "inviteRow"
                readonly property bool shown: root.members.state === "workspace" && root.members.canManage
                                              && root.members.inviteOpen
                Layout.fillWidth: true
                Layout.topMargin: shown ? 16 : 0
                Layout.preferredHeight: shown ? inviteContent.implicitHeight + 32 : 0
                visible: Layout.preferredHeight > 0
                opacity: shown ? 1 : 0
                Behavior on opacity { SpringAnimation { spring: 6; damping: 0.85; epsilon: 0.01 } }
                radius: 14
                color: Theme.alpha(Theme.fill, 0.6)
                border.width: 1
                border.color: Theme.hairline
                clip: true

                Item {
                    id: inviteContent
                    x: 16
                    y: 16
                    width: parent.width - 32
                    implicitHeight: root.members.isFull ? fullText.implicitHeight : inviteLine.implicitHeight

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

            // 4. The roster.
            Rectangle {
                objectName: "roster"
                Layout.fillWidth: true
                Layout.topMargin: 16
                Layout.preferredHeight: roster.implicitHeight
                visible: root.members.state === "workspace"
                radius: 14
                color: Theme.alpha(Theme.fill, 0.6)
                border.width: 1
                border.color: Theme.hairline
                clip: true

                ColumnLayout {
                    id: roster
                    width: parent.width
                    spacing: 0

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        Layout.topMargin: 10
                        Layout.bottomMargin: 10
                        spacing: 12
                        Repeater {
                            model: [["Member", -1], ["Role", 140], ["Status", 110], ["", 32]]
                            Text {
                                required property var modelData
                                textFormat: Text.PlainText
                                Layout.fillWidth: modelData[1] < 0
                                Layout.preferredWidth: modelData[1] < 0 ? -1 : modelData[1]
                                text: modelData[0]
                                font: Theme.font(11, Font.DemiBold)
                                color: Theme.tertiary
                            }
                        }
                    }
                    Hairline { Layout.fillWidth: true }

                    WorkspaceLoading {
                        objectName: "rosterLoading"
                        visible: root.members.rosterLoadingRow
                        Layout.leftMargin: 16
                        Layout.topMargin: 28
                        Layout.bottomMargin: 28
                        text: "Fetching the members"
                    }

                    Repeater {
                        objectName: "rosterRows"
                        model: root.members.rows
                        ColumnLayout {
                            required property var modelData
                            Layout.fillWidth: true
                            spacing: 0
                            RosterRow {
                                Layout.fillWidth: true
                                row: modelData
                                roleChoices: root.members.roleChoices
                                onPickRole: role => root.members.pickRole(modelData.id, role)
                                onMenuChosen: modelData.kind === "member" ? root.members.askRemove(modelData.id)
                                                                          : root.members.revoke(modelData.id)
                            }
                            Hairline {
                                Layout.fillWidth: true
                                Layout.leftMargin: 16
                            }
                        }
                    }

                    Text {
                        objectName: "rosterEmpty"
                        textFormat: Text.PlainText
                        visible: root.members.rosterEmpty
                        Layout.alignment: Qt.AlignHCenter
                        Layout.topMargin: 32
                        Layout.bottomMargin: 32
                        text: "No members yet."
                        font: Theme.vtBody
                        color: Theme.secondary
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
