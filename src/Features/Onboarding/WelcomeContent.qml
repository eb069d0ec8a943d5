import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.Onboarding

// The welcome's layout over plain values: the first run's two wide buttons
// with the foot note, or after an update the sign-in first and a small way
// to a new account. The default button answers Return.
Item {
    id: root
    property string title: ""
    property string subtitle: ""
    property string primary: ""
    property int primaryIntent: 0
    property string secondary: ""
    property int secondaryIntent: 0
    property bool firstRun: true
    property string error: ""
    property string footNote: ""
    signal begin(int intent)

    objectName: "welcomeContent"
    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: root.begin(root.primaryIntent)
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(460, root.width - 80)
        spacing: 30
        GlowingMark { Layout.alignment: Qt.AlignHCenter; size: 72 }
        StepTitle {
            Layout.fillWidth: true
            title: root.title
            subtitle: root.subtitle
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            spacing: 14
            ColumnLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: root.firstRun ? 300 : -1
                spacing: root.firstRun ? 10 : 14
                VeltoButton {
                    objectName: "onboardingPrimary"
                    Layout.alignment: Qt.AlignHCenter
                    variant: ButtonLook.Primary
                    size: ButtonLook.Large
                    wide: root.firstRun
                    text: root.primary
                    onClicked: root.begin(root.primaryIntent)
                }
                VeltoButton {
                    objectName: "welcomeSecondary"
                    Layout.alignment: Qt.AlignHCenter
                    variant: root.firstRun ? ButtonLook.Secondary : ButtonLook.Ghost
                    size: root.firstRun ? ButtonLook.Large : ButtonLook.Small
                    wide: root.firstRun
                    text: root.secondary
                    onClicked: root.begin(root.secondaryIntent)
                }
            }
            Text {
                objectName: "welcomeError"
                textFormat: Text.PlainText
                visible: root.error !== ""
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: root.error
                font: Theme.vtCaption
                color: Theme.primary
            }
            FootNote {
                objectName: "welcomeFootNote"
                visible: root.footNote !== ""
                Layout.fillWidth: true
                note: root.footNote
            }
        }
    }
}
