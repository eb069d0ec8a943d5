import QtQuick
import Velto.Design
import Velto.Dictation.Keys
import Velto.ThinkingOrbs
import Velto.Dictation.Page

// The dictation key with its live state, and the picker that changes it.
Item {
    id: root
    property DictationPageHost host: null
    readonly property DictationShortcut shortcut: root.host ? root.host.shortcut : null
    readonly property TypingConsent consent: root.host ? root.host.consent : null

    implicitHeight: column.implicitHeight + 32

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: Theme.fill
        border.width: 1
        border.color: Theme.hairline
    }

    Column {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 12

        Item {
            width: parent.width
            height: key.implicitHeight
            GlassKey {
                id: key
                objectName: "dictationPageKey"
                keyName: root.host ? root.host.keyName : "rightOption" // right Alt's stored name
                legendText: root.host ? root.host.keyLegend : ""
                recording: root.host ? root.host.recording : false
                compact: true
            }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                visible: root.host ? !root.host.recording : false
                ThinkingOrb {
                    objectName: "dictationReadyOrb"
                    // The label beside it says the state; the orb is a picture of it.
                    Accessible.ignored: true
                    anchors.verticalCenter: parent.verticalCenter
                    orbState: root.host && root.host.listening ? OrbCanvas.Listening : OrbCanvas.Breathing
                    orbSize: OrbCanvas.Px20
                    theme: OrbCanvas.Dark
                    tint: Theme.primary
                    speed: 1
                    paused: !parent.visible
                }
                Text {
                    objectName: "dictationReadyLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: root.host ? root.host.readyLabel : ""
                    font: Theme.vtCaption
                    color: Theme.tertiary
                }
            }
        }
        Column {
            width: parent.width
            spacing: 3
            Text {
                textFormat: Text.PlainText
                text: root.host ? root.host.keyTitle : ""
                font: Theme.vtLabel
                color: Theme.text
            }
            Text {
                objectName: "dictationKeySubtitle"
                width: parent.width
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                text: root.host ? root.host.keySubtitle : ""
                font: Theme.vtCaption
                color: Theme.tertiary
            }
        }
        Text {
            objectName: "dictationShortcutError"
            width: parent.width
            visible: text !== ""
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: root.shortcut ? root.shortcut.error : ""
            font: Theme.vtCaption
            color: Theme.secondary
        }
        Row {
            spacing: 8
            VeltoButton {
                objectName: "dictationKeyButton"
                visible: text !== ""
                variant: ButtonLook.Secondary
                size: ButtonLook.Small
                text: root.host ? root.host.keyButton : ""
                onClicked: if (root.host) root.host.keyButtonClicked()
            }
            VeltoButton {
                objectName: "dictationAskAgain"
                visible: root.consent !== null && root.consent.canAskAgain
                variant: ButtonLook.Primary
                size: ButtonLook.Small
                text: root.consent ? root.consent.askAgainText : ""
                onClicked: if (root.consent) root.consent.askAgain()
            }
            VeltoButton {
                objectName: "dictationShortcutSetUp"
                visible: root.shortcut !== null && root.shortcut.offered
                variant: ButtonLook.Primary
                size: ButtonLook.Small
                text: root.shortcut ? root.shortcut.setUpText : ""
                onClicked: if (root.shortcut) root.shortcut.setUp()
            }
            VeltoButton {
                objectName: "dictationShortcutRemove"
                visible: root.shortcut !== null && root.shortcut.bound
                variant: ButtonLook.Secondary
                size: ButtonLook.Small
                text: root.shortcut ? root.shortcut.removeText : ""
                onClicked: if (root.shortcut) root.shortcut.remove()
            }
        }
    }
}
