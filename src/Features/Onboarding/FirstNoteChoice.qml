import QtQuick
import QtQuick.Layouts
import Velto.Design

// Two ways to a first note: a one-minute test now, or the next real call.
Item {
    id: root
    property bool micAllowed: false
    signal allowMic()
    signal test()
    signal wait()

    component Choice: Rectangle {
        id: card
        property bool primary: false
        property string symbol: ""
        property string title: ""
        property string line: ""
        default property alias action: actionSlot.data
        width: 272
        implicitHeight: body.implicitHeight + 36
        radius: 18
        color: primary ? Theme.alpha(Theme.primary, 0.14) : Theme.fill
        border.width: 1
        border.color: primary ? Theme.alpha(Theme.primary, 0.55) : Theme.hairline
        ColumnLayout {
            id: body
            anchors.fill: parent
            anchors.margins: 18
            spacing: 0
            Rectangle {
                Layout.preferredWidth: 34
                Layout.preferredHeight: 34
                radius: 17
                color: card.primary ? Theme.primary : Theme.alpha("white", 0.08)
                SymbolImage { anchors.centerIn: parent; width: 14; height: 14; symbol: card.symbol; color: Theme.text }
            }
            Text {
                Layout.topMargin: 14
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: card.title
                font: Theme.font(15, Font.DemiBold)
                color: Theme.text
            }
            Text {
                Layout.topMargin: 4
                Layout.fillWidth: true
                Layout.minimumHeight: 36
                verticalAlignment: Text.AlignTop
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                text: card.line
                font: Theme.font(12.5)
                color: Theme.secondary
            }
            Item {
                id: actionSlot
                Layout.topMargin: 16
                implicitWidth: childrenRect.width
                implicitHeight: childrenRect.height
            }
        }
    }

    Column {
        anchors.centerIn: parent
        anchors.margins: 40
        spacing: 30
        StepTitle {
            width: cards.width
            title: "Your first note"
            subtitle: "See what Velto writes, before a real call depends on it."
        }
        Row {
            id: cards
            spacing: 14
            Choice {
                primary: true
                symbol: "mic"
                title: "Record a 1-minute test"
                line: "Talk for a minute. Soon after, you read the note Velto wrote from it."
                VeltoButton {
                    objectName: root.micAllowed ? "startTest" : "allowMicrophone"
                    variant: ButtonLook.Primary
                    size: ButtonLook.Small
                    text: root.micAllowed ? "Start the test" : "Allow the microphone"
                    onClicked: root.micAllowed ? root.test() : root.allowMic()
                }
            }
            Choice {
                symbol: "video.fill"
                title: "Wait for my next call"
                line: "When a call starts, Velto asks once, then writes the note on its own."
                VeltoButton {
                    objectName: "waitForCall"
                    variant: ButtonLook.Secondary
                    size: ButtonLook.Small
                    text: "Wait for it"
                    onClicked: root.wait()
                }
            }
        }
        FootNote {
            width: cards.width
            note: "Either way, Velto tells you when a note is ready."
        }
    }
    // Return starts the test only once the microphone is allowed.
    Shortcut {
        objectName: "startTestKey"
        sequences: ["Return", "Enter"]
        enabled: root.micAllowed && root.visible
        onActivated: root.test()
    }
}
