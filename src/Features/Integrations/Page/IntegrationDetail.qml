pragma ComponentBehavior: Bound

import QtQuick
import Velto.Design
import Velto.Integrations

// One connection's page: who it is, the reconnect banner, meeting settings,
// Google feature switches, what it can do, its dates, technical details,
// Refresh and Disconnect (asked first). `detail` decides; Ctrl+[ goes back.
Item {
    id: root
    property IntegrationsStore store
    property string connectionId: ""
    signal back()
    objectName: "integrationDetail"

    readonly property IntegrationDetailView detail: IntegrationDetailView {
        objectName: "integrationDetailView"
        store: root.store
        connectionId: root.connectionId
        onDisconnected: root.back()
    }
    Component.onCompleted: detail.show()

    Shortcut { sequence: "Ctrl+["; onActivated: root.back() }

    // The question drawn: the open one, kept while it fades out.
    property var drawnAsk: null
    // The question as a plain object: its fields are the view's to name.
    readonly property var question: detail.confirm
    readonly property int questionId: question.id !== undefined ? question.id : 0
    onQuestionIdChanged: {
        if (questionId === 0)
            return
        const id = questionId
        drawnAsk = Object.assign({}, detail.confirm, {action: () => root.detail.confirmDisconnect(id)})
    }

    Flickable {
        id: scroller
        objectName: "detailScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + 40 + 104
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: Math.max(0, Math.min(640, scroller.width - 80))
            x: Math.max(40, (scroller.width - width) / 2)
            y: 40

            BackButton { onBack: root.back() }

            // Not loaded yet.
            WorkspaceLoading {
                objectName: "detailLoading"
                width: column.width
                visible: root.detail.state === "loading"
                text: "Fetching the connection"
            }
            // Loaded, and not there.
            Rectangle {
                objectName: "detailMissing"
                width: column.width
                height: missingText.implicitHeight + 80
                visible: root.detail.state === "missing"
                radius: 14
                color: Theme.alpha(Theme.fill, 0.6)
                Text {
                    id: missingText
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: "Connection not found."
                    font: Theme.vtBody
                    color: Theme.secondary
                }
            }

            Column {
                objectName: "detailContent"
                width: column.width
                visible: root.detail.state === "shown"

                // The header.
                Item {
                    width: column.width
                    height: 40
                    BrandTile {
                        provider: root.detail.provider
                        size: 40
                    }
                    Column {
                        x: 52
                        width: parent.width - 52 - 8 - statusChip.width
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            text: root.detail.name
                            font: Theme.font(18, Font.DemiBold)
                            color: Theme.text
                            elide: Text.ElideRight
                        }
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            visible: root.detail.account !== ""
                            text: root.detail.account
                            font: Theme.vtBody
                            color: Theme.secondary
                            elide: Text.ElideMiddle
                        }
                    }
                    Chip {
                        id: statusChip
                        objectName: "detailStatus"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.detail.statusLabel
                        lit: root.detail.statusLit
                    }
                }

                // The reconnect banner.
                Item {
                    width: column.width
                    height: banner.height + 16
                    visible: root.detail.banner
                    Rectangle {
                        id: banner
                        objectName: "reconnectBanner"
                        y: 16
                        width: parent.width
                        height: Math.max(bannerText.implicitHeight, bannerButton.implicitHeight) + 24
                        radius: 14
                        color: Theme.alpha(Theme.primary, 0.1)
                        border.width: 1
                        border.color: Theme.alpha(Theme.primary, 0.32)
                        Text {
                            id: bannerText
                            textFormat: Text.PlainText
                            x: 16
                            width: parent.width - 16 - 8 - bannerButton.width - 14
                            anchors.verticalCenter: parent.verticalCenter
                            text: "This connection needs to be reconnected to keep working."
                            font: Theme.vtBody
                            color: Theme.text
                            wrapMode: Text.Wrap
                        }
                        VeltoButton {
                            id: bannerButton
                            objectName: "bannerReconnect"
                            anchors.right: parent.right
                            anchors.rightMargin: 14
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Reconnect"
                            variant: ButtonLook.Secondary
                            size: ButtonLook.Small
                            loading: root.detail.reconnecting
                            onClicked: root.detail.reconnect()
                        }
                    }
                }

                // Meetings.
                DetailGroup {
                    objectName: "meetingsGroup"
                    width: column.width
                    visible: root.detail.meetingsShown
                    title: "Meetings"
                    DetailRow {
                        width: parent.width
                        title: "Auto-join meetings"
                        subtitle: "Send the notetaker to every calendar meeting with a join link"
                        ControlSwitch {
                            objectName: "autoJoinSwitch"
                            on: root.detail.autoJoin
                            onFlip: on => root.detail.setAutoJoin(on)
                        }
                    }
                    Hairline { width: parent.width }
                    DetailRow {
                        width: parent.width
                        title: "Calendar"
                        subtitle: "Which calendar Velto watches for meetings"
                        MenuPill {
                            objectName: "calendarPill"
                            pillWidth: 190
                            value: root.detail.calendar
                            options: root.detail.calendarChoices
                            enabled: root.detail.calendarEnabled
                            onPick: id => root.detail.pickCalendar(id)
                        }
                    }
                }

                // Ask Velto: the Google features.
                Column {
                    width: column.width
                    spacing: 8
                    visible: root.detail.askShown
                    DetailGroup {
                        objectName: "askGroup"
                        width: column.width
                        title: "Ask Velto"
                        Repeater {
                            model: root.detail.featureRows
                            Column {
                                id: featureRow
                                required property string feature
                                required property string label
                                required property string hint
                                required property bool on
                                required property bool switchEnabled
                                required property bool last
                                width: parent.width
                                DetailRow {
                                    width: parent.width
                                    title: featureRow.label
                                    subtitle: featureRow.hint
                                    ControlSwitch {
                                        objectName: "featureSwitch_" + featureRow.feature
                                        on: featureRow.on
                                        enabled: featureRow.switchEnabled
                                        onFlip: on => root.detail.switchFeature(featureRow.feature, on)
                                    }
                                }
                                Hairline {
                                    width: parent.width
                                    visible: !featureRow.last
                                }
                            }
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: column.width
                        text: "Velto reads your email and files only to answer you and doesn't keep copies. Turning one off stops Velto using it. To remove Google's access completely, disconnect Google below."
                        font: Theme.vtCaption
                        color: Theme.tertiary
                        wrapMode: Text.Wrap
                    }
                }

                // What you can do.
                DetailGroup {
                    width: column.width
                    visible: root.detail.capabilities.length > 0
                    title: "What you can do"
                    Column {
                        width: parent.width
                        topPadding: 14
                        bottomPadding: 14
                        spacing: 9
                        Repeater {
                            model: root.detail.capabilities
                            Item {
                                id: capabilityRow
                                required property string modelData
                                width: parent.width
                                height: capability.implicitHeight
                                SymbolImage {
                                    y: capability.baselineOffset - height
                                    symbol: "checkmark"
                                    size: 10
                                    color: Theme.primary
                                }
                                Text {
                                    id: capability
                                    textFormat: Text.PlainText
                                    x: 19
                                    width: parent.width - 19
                                    text: capabilityRow.modelData
                                    font: Theme.vtBody
                                    color: Theme.alpha(Theme.text, 0.9)
                                    wrapMode: Text.Wrap
                                }
                            }
                        }
                    }
                }

                Text {
                    objectName: "datesLine"
                    textFormat: Text.PlainText
                    width: column.width
                    topPadding: 22
                    text: root.detail.datesLine
                    font: Theme.vtCaption
                    color: Theme.tertiary
                }

                TechnicalDetails {
                    width: column.width
                    visible: root.detail.hasTechnical
                    detail: root.detail
                }

                Row {
                    topPadding: 16
                    spacing: 8
                    VeltoButton {
                        objectName: "refreshButton"
                        text: "Refresh"
                        symbol: "arrow.clockwise"
                        variant: ButtonLook.Secondary
                        size: ButtonLook.Small
                        loading: root.detail.refreshing
                        onClicked: root.detail.refresh()
                    }
                    VeltoButton {
                        objectName: "disconnectButton"
                        text: "Disconnect"
                        variant: ButtonLook.Ghost
                        size: ButtonLook.Small
                        loading: root.detail.disconnecting
                        onClicked: root.detail.askDisconnect()
                    }
                }
            }
        }
    }

    // The disconnect question, over the page.
    ConfirmDialog {
        objectName: "disconnectConfirm"
        anchors.fill: parent
        readonly property bool asking: root.questionId !== 0
        visible: asking
        enabled: asking
        ask: root.drawnAsk
        onClose: root.detail.closeConfirm()
    }
}
