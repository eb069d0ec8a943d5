import QtQuick
import Velto.Design
import Velto.Integrations

// The connect form of a provider that takes an API key or an MCP server's
// address. What it shows and checks is `form`'s; Ctrl+[ goes back.
Item {
    id: root
    property IntegrationsStore store
    property string provider: ""
    signal back()
    objectName: "connectForm"

    readonly property ConnectFormView form: ConnectFormView {
        objectName: "connectFormView"
        store: root.store
        provider: root.provider
        onConnected: root.back()
    }
    // The typed key goes with the form.
    Component.onDestruction: form.leave()

    Shortcut { sequence: "Ctrl+["; onActivated: root.back() }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + 80
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: Math.max(0, Math.min(440, scroller.width - 80))
            x: Math.max(40, (scroller.width - width) / 2)
            y: 40

            BackButton { onBack: root.back() }

            Rectangle {
                width: column.width
                height: card.height + 44
                radius: 14
                color: Theme.alpha(Theme.fill, 0.6)
                border.width: 1
                border.color: Theme.hairline

                Column {
                    id: card
                    x: 22
                    y: 22
                    width: parent.width - 44

                    Row {
                        spacing: 12
                        BrandTile {
                            provider: root.provider
                            size: 40
                        }
                        Text {
                            objectName: "formTitle"
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.form.title
                            font: Theme.font(18, Font.DemiBold)
                            color: Theme.text
                        }
                    }
                    Text {
                        objectName: "formDescription"
                        textFormat: Text.PlainText
                        width: card.width
                        topPadding: 12
                        visible: text !== ""
                        text: root.form.description
                        font: Theme.vtBody
                        color: Theme.secondary
                        wrapMode: Text.Wrap
                    }
                    Text {
                        textFormat: Text.PlainText
                        topPadding: 20
                        bottomPadding: 6
                        text: root.form.label
                        font: Theme.vtLabel
                        color: Theme.text
                    }
                    Item {
                        width: card.width
                        height: field.implicitHeight
                        DialogField {
                            id: field
                            objectName: "connectField"
                            width: parent.width
                            rightPadding: root.form.secret ? 40 : 12
                            placeholder: root.form.placeholder
                            echoMode: root.form.secret && !reveal.checked ? TextInput.Password : TextInput.Normal
                            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                            focus: true
                            onTextEdited: root.form.value = text
                            onSubmit: root.form.submit()
                        }
                        VeltoButton {
                            id: reveal
                            objectName: "revealKey"
                            checkable: true
                            anchors.right: parent.right
                            anchors.rightMargin: 4
                            anchors.verticalCenter: parent.verticalCenter
                            visible: root.form.secret
                            iconOnly: true
                            symbol: checked ? "eye.slash" : "eye"
                            variant: ButtonLook.Ghost
                            size: ButtonLook.Small
                            Accessible.name: checked ? "Hide the key" : "Show the key"
                        }
                    }
                    Text {
                        objectName: "formError"
                        textFormat: Text.PlainText
                        width: card.width
                        topPadding: 6
                        visible: text !== ""
                        text: root.form.error
                        font: Theme.vtCaption
                        color: Theme.text
                        wrapMode: Text.Wrap
                    }
                    Item {
                        width: card.width
                        height: help.height + 8
                        visible: root.form.helpLabel !== ""
                        MouseArea {
                            id: help
                            objectName: "helpLink"
                            y: 8
                            width: helpRow.implicitWidth
                            height: helpRow.implicitHeight
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.form.openHelp()
                            Row {
                                id: helpRow
                                spacing: 4
                                Text {
                                    textFormat: Text.PlainText
                                    text: root.form.helpLabel
                                    font: Theme.vtCaption
                                    color: Theme.secondary
                                }
                                SymbolImage {
                                    anchors.verticalCenter: parent.verticalCenter
                                    symbol: "arrow.up.right"
                                    size: 8
                                    color: Theme.secondary
                                }
                            }
                        }
                    }
                    Item {
                        width: card.width
                        height: connectButton.height + 20
                        VeltoButton {
                            id: connectButton
                            objectName: "connectButton"
                            y: 20
                            width: parent.width
                            text: "Connect"
                            variant: ButtonLook.Primary
                            size: ButtonLook.Medium
                            loading: root.form.loading
                            enabled: root.form.connectEnabled
                            onClicked: root.form.submit()
                        }
                    }
                }
            }
        }
    }
}
