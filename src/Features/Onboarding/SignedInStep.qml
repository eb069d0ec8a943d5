import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.Onboarding

// Welcome back: who is signed in, on with the first run, or another account.
Item {
    id: root
    property SignInStepsModel steps: null
    readonly property var texts: steps ? steps.signedIn : ({})
    signal next()

    objectName: "signedInStep"
    Shortcut { sequences: ["Return", "Enter"]; onActivated: root.next() }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(460, root.width - 80)
        spacing: 26
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 52
            implicitHeight: 52
            radius: 26
            color: Theme.alpha(Theme.primary, 0.25)
            Text {
                objectName: "initials"
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: root.texts.initials || ""
                font: Theme.font(16, Font.DemiBold)
                color: Theme.text
            }
        }
        StepTitle {
            Layout.fillWidth: true
            title: root.texts.title || ""
            subtitle: root.texts.subtitle || ""
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 14
            VeltoButton {
                objectName: "signedInContinue"
                Layout.alignment: Qt.AlignHCenter
                variant: ButtonLook.Primary
                size: ButtonLook.Medium
                text: "Continue"
                onClicked: root.next()
            }
            VeltoButton {
                id: notYou
                objectName: "useAnotherAccount"
                Layout.alignment: Qt.AlignHCenter
                variant: ButtonLook.Ghost
                size: ButtonLook.Small
                text: "Not you? Use another account"
                implicitWidth: notYouLabel.implicitWidth + 24
                // Always shown, so building it at once (its ids make it so) costs nothing.
                contentItem: Item { // qmllint disable deferred-property-id
                    implicitWidth: notYouLabel.implicitWidth
                    implicitHeight: notYouLabel.implicitHeight
                    Row {
                        id: notYouLabel
                        anchors.centerIn: parent
                        Text {
                            textFormat: Text.PlainText
                            text: "Not you? "
                            font.family: notYou.font.family
                            font.pointSize: notYou.font.pointSize
                            font.weight: Font.Normal
                            color: notYou.ink
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: "Use another account"
                            font: notYou.font
                            color: Theme.text
                        }
                    }
                }
                onClicked: if (root.steps) root.steps.signOut()
            }
        }
    }
}
