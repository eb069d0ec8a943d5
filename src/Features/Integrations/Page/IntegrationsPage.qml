import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.Shell
import Velto.Integrations

// Its components reach the page's ids from a Loader; Qt 6.4 refuses to load
// bound components through a Loader, so they stay unbound and the linter
// is told their outer ids resolve.
// qmllint disable unqualified

// The integrations page: the list (Slack, the connections, the Google
// features, the catalogue), a connection's page or the connect form in its
// place, and the store's messages at the bottom. Built anew each time it is
// shown, so it starts at the list and refreshes the store once.
Item {
    id: root
    /// The app's integrations store, and the object that tells when the
    /// app becomes active again.
    required property IntegrationsStore store
    required property QtObject host
    objectName: "IntegrationsPage"

    readonly property IntegrationsView view: IntegrationsView {
        objectName: "integrationsView"
        store: root.store
        host: root.host
    }
    Component.onCompleted: view.show()

    // The route's content cross-fades as the route changes.
    Loader {
        id: content
        anchors.fill: parent
        sourceComponent: root.view.route === "detail" ? detailPage
                       : root.view.route === "connect" ? connectForm : listPage
        onLoaded: fadeIn.restart()
        NumberAnimation {
            id: fadeIn
            target: content.item
            property: "opacity"
            from: 0
            to: 1
            duration: Theme.reduceMotion ? 0 : 200
            easing: Theme.easeOut
        }
    }

    Component {
        id: detailPage
        IntegrationDetail {
            store: root.view.store
            connectionId: root.view.routeKey
            onBack: root.view.back()
        }
    }
    Component {
        id: connectForm
        IntegrationConnectForm {
            store: root.view.store
            provider: root.view.routeKey
            onBack: root.view.back()
        }
    }
    Component {
        id: listPage
        Flickable {
            id: scroller
            objectName: "integrationsList"
            contentWidth: width
            contentHeight: column.height + 40 + 104
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: column
                width: Math.max(0, Math.min(1080, scroller.width - 80))
                x: Math.max(40, (scroller.width - width) / 2)
                y: 40
                spacing: 32

                // The header row and the count pill.
                Item {
                    width: column.width
                    height: Math.max(header.implicitHeight, pill.visible ? pill.height + 4 : 0)
                    PageHeader {
                        id: header
                        width: parent.width - (pill.visible ? pill.width + 20 : 0)
                        title: "Integrations"
                        subtitle: "Connect the tools you use to capture meetings, push tasks, and keep everything in sync"
                    }
                    Rectangle {
                        id: pill
                        objectName: "countPill"
                        anchors.right: parent.right
                        y: 4
                        visible: root.view.countLabel !== ""
                        width: pillRow.implicitWidth + 24
                        height: 30
                        radius: 15
                        color: Theme.fill
                        border.width: 1
                        border.color: Theme.hairline
                        Row {
                            id: pillRow
                            anchors.centerIn: parent
                            spacing: 7
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 5
                                height: 5
                                radius: 2.5
                                color: Theme.primary
                            }
                            Text {
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                                text: root.view.countLabel
                                font: Theme.vtLabel
                                color: Theme.text
                            }
                        }
                    }
                }

                IntegrationSection {
                    width: column.width
                    title: "Chat apps"
                    SlackCard {
                        width: column.width
                        view: root.view
                    }
                }

                IntegrationSection {
                    objectName: "connectedSection"
                    width: column.width
                    visible: root.view.connectedShown
                    title: "Connected"
                    Column {
                        width: column.width
                        spacing: 8
                        Repeater {
                            model: root.view.rows
                            ConnectionRow {
                                id: connection
                                required property string connectionId
                                required provider
                                required name
                                required line
                                required chip
                                required lit
                                required needsReconnect
                                required reconnecting
                                required tooltip
                                width: column.width
                                onOpen: root.view.openDetail(connection.connectionId)
                                onReconnect: root.view.reconnect(connection.provider)
                            }
                        }
                    }
                }

                IntegrationSection {
                    objectName: "attentionSection"
                    width: column.width
                    visible: root.view.attentionShown
                    title: "Needs reconnecting"
                    Column {
                        width: column.width
                        spacing: 8
                        Repeater {
                            model: root.view.attentionRows
                            ConnectionRow {
                                id: attention
                                required property string connectionId
                                required provider
                                required name
                                required line
                                required chip
                                required lit
                                required needsReconnect
                                required reconnecting
                                required tooltip
                                width: column.width
                                onOpen: root.view.openDetail(attention.connectionId)
                                onReconnect: root.view.reconnect(attention.provider)
                            }
                        }
                    }
                }

                IntegrationSection {
                    objectName: "googleSection"
                    width: column.width
                    visible: root.view.googleShown
                    title: "Google Workspace"
                    Grid {
                        id: featureGrid
                        width: column.width
                        columns: Math.max(1, Math.floor((width + 12) / (300 + 12)))
                        spacing: 12
                        Repeater {
                            model: root.view.features
                            GoogleFeatureCard {
                                id: featureCard
                                required feature
                                required label
                                required hint
                                required points
                                required switchedOn
                                required busy
                                required button
                                width: (featureGrid.width - (featureGrid.columns - 1) * 12) / featureGrid.columns
                                onToggle: root.view.switchFeature(featureCard.feature)
                            }
                        }
                    }
                }

                // The browse block: loading, the first load's error, the
                // grid, everything connected, or nothing at all yet.
                IntegrationSection {
                    objectName: "browseSection"
                    width: column.width
                    title: root.view.browse === "empty" ? "" : "Browse"

                    WorkspaceLoading {
                        width: column.width
                        visible: root.view.browse === "loading"
                        text: "Fetching what Velto connects to"
                    }
                    Column {
                        objectName: "browseError"
                        width: column.width
                        spacing: 10
                        visible: root.view.browse === "error"
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            text: root.view.errorText
                            font: Theme.vtBody
                            color: Theme.secondary
                            wrapMode: Text.Wrap
                        }
                        VeltoButton {
                            objectName: "tryAgain"
                            text: "Try again"
                            variant: ButtonLook.Secondary
                            size: ButtonLook.Small
                            onClicked: root.view.retry()
                        }
                    }
                    Grid {
                        id: browseGrid
                        objectName: "browseGrid"
                        width: column.width
                        visible: root.view.browse === "grid"
                        columns: Math.max(1, Math.floor((width + 12) / (280 + 12)))
                        spacing: 12
                        // Cards of one row are as tall as its tallest.
                        function rowHeight(index) {
                            const first = index - index % columns
                            let tallest = 0
                            for (let i = first; i < first + columns && i < cardRepeater.count; ++i) {
                                const card = cardRepeater.itemAt(i)
                                if (card)
                                    tallest = Math.max(tallest, card.naturalHeight)
                            }
                            return tallest
                        }
                        Repeater {
                            id: cardRepeater
                            model: root.view.cards
                            BrowseCard {
                                id: browseCard
                                required property int index
                                required provider
                                required name
                                required value
                                required category
                                required symbol
                                required points
                                required comingSoon
                                required pending
                                width: (browseGrid.width - (browseGrid.columns - 1) * 12) / browseGrid.columns
                                height: Math.max(naturalHeight, browseGrid.rowHeight(index))
                                onConnect: root.view.connectEntry(browseCard.provider)
                            }
                        }
                    }
                    Item {
                        objectName: "allConnected"
                        width: column.width
                        height: doneLine.implicitHeight + 64
                        visible: root.view.browse === "allConnected"
                        DashedFrame {
                            anchors.fill: parent
                        }
                        Text {
                            id: doneLine
                            textFormat: Text.PlainText
                            width: parent.width - 40
                            anchors.centerIn: parent
                            horizontalAlignment: Text.AlignHCenter
                            text: "You've connected everything available. More integrations are on the way."
                            font: Theme.vtBody
                            color: Theme.secondary
                            wrapMode: Text.Wrap
                        }
                    }
                    Column {
                        objectName: "noIntegrations"
                        width: column.width
                        topPadding: 40
                        bottomPadding: 40
                        spacing: 8
                        visible: root.view.browse === "empty"
                        SymbolImage {
                            anchors.horizontalCenter: parent.horizontalCenter
                            symbol: "square.grid.2x2"
                            size: 20
                            color: Theme.tertiary
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "No integrations yet"
                            font: Theme.vtHeading
                            color: Theme.text
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: Math.min(420, parent.width)
                            horizontalAlignment: Text.AlignHCenter
                            text: "Connect Google to auto-join meetings, or Jira, Calendly and more to send your notes where your work lives."
                            font: Theme.vtBody
                            color: Theme.secondary
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }
    }

    // A consent page no browser could open: its address, to open by hand.
    Rectangle {
        objectName: "unopenedBox"
        visible: root.view.unopenedAddress !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        width: Math.min(560, parent.width - 48)
        height: unopenedColumn.implicitHeight + 24
        radius: 12
        // Opaque: it floats over the cards.
        color: Qt.rgba(24 / 255, 24 / 255, 28 / 255, 0.98)
        border.width: 1
        border.color: Theme.hairline
        Column {
            id: unopenedColumn
            anchors.fill: parent
            anchors.margins: 12
            spacing: 8
            RowLayout {
                width: parent.width
                spacing: 8
                Text {
                    objectName: "unopenedLine"
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: root.view.unopenedLine
                    font: Theme.vtBody
                    color: Theme.secondary
                }
                VeltoButton {
                    objectName: "dismissUnopened"
                    Layout.alignment: Qt.AlignTop
                    variant: ButtonLook.Ghost
                    size: ButtonLook.Small
                    iconOnly: true
                    symbol: "xmark"
                    Accessible.name: "Dismiss"
                    onClicked: root.view.dismissAddress()
                }
            }
            Rectangle {
                width: parent.width
                implicitHeight: addressRow.implicitHeight + 16
                height: implicitHeight
                radius: 10
                color: Theme.fill
                border.color: Theme.hairline
                RowLayout {
                    id: addressRow
                    anchors.fill: parent
                    anchors.margins: 8
                    anchors.leftMargin: 12
                    spacing: 8
                    TextEdit {
                        objectName: "unopenedAddress"
                        Layout.fillWidth: true
                        text: root.view.unopenedAddress
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.WrapAnywhere
                        textFormat: TextEdit.PlainText
                        font: Theme.vtMono
                        color: Theme.text
                        selectionColor: Theme.alpha(Theme.primary, 0.5)
                    }
                    VeltoButton {
                        objectName: "copyUnopened"
                        Layout.alignment: Qt.AlignVCenter
                        variant: ButtonLook.Secondary
                        size: ButtonLook.Small
                        text: root.view.addressCopied ? "Copied" : "Copy"
                        onClicked: root.view.copyAddress()
                    }
                }
            }
        }
    }

    NoticeLine {
        objectName: "integrationsNotice"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        line: root.view.noticeLine === undefined ? null : root.view.noticeLine
        isError: root.view.noticeIsError
        onClear: root.view.dismissNotice()
    }
}
