pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.Dictation.Keys
import Velto.Onboarding

// The last screen: what Velto does from now on, and the way in. Return
// presses the button.
Item {
    id: root
    /// ReadyTexts: {title, subtitle, features, button, footNote}.
    property var texts: ({})
    /// The desktop's keyboard shortcut for dictation (DictationShortcut), where there is one to set up.
    property DictationShortcut shortcut: null
    signal finish()

    objectName: "readyStep"
    Shortcut { sequences: ["Return", "Enter"]; onActivated: root.finish() }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(480, root.width - 80)
        spacing: 30
        GlowingMark { Layout.alignment: Qt.AlignHCenter; size: 56 }
        StepTitle {
            Layout.fillWidth: true
            title: root.texts.title || ""
            subtitle: root.texts.subtitle || ""
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 400
            spacing: 18
            Repeater {
                model: root.texts.features || []
                RowLayout {
                    required property var modelData
                    id: line
                    required property int index
                    objectName: "feature" + line.index
                    Layout.fillWidth: true
                    spacing: 14
                    Rectangle {
                        Layout.alignment: Qt.AlignTop
                        implicitWidth: 32
                        implicitHeight: 32
                        radius: 16
                        color: Qt.rgba(1, 1, 1, 0.07)
                        border.color: Theme.hairline
                        border.width: 1
                        SymbolImage {
                            anchors.centerIn: parent
                            symbol: line.modelData.symbol
                            size: 13
                            color: Theme.text
                        }
                    }
                    ColumnLayout {
                        Layout.alignment: Qt.AlignTop
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            textFormat: Text.PlainText
                            text: line.modelData.title
                            font: Theme.font(13, Font.DemiBold)
                            color: Theme.text
                        }
                        Text {
                            objectName: "featureDetail"
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            wrapMode: Text.WordWrap
                            text: line.modelData.detail
                            font: Theme.font(12)
                            color: Theme.secondary
                        }
                    }
                }
            }
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 10
            VeltoButton {
                objectName: "readyShortcutSetUp"
                Layout.alignment: Qt.AlignHCenter
                visible: root.shortcut !== null && root.shortcut.offered
                variant: ButtonLook.Secondary
                size: ButtonLook.Medium
                text: root.shortcut ? root.shortcut.setUpText : ""
                onClicked: if (root.shortcut) root.shortcut.setUp()
            }
            Text {
                objectName: "readyShortcutError"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: 400
                visible: text !== ""
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                text: root.shortcut ? root.shortcut.error : ""
                font: Theme.font(12)
                color: Theme.secondary
            }
            VeltoButton {
                objectName: "readyFinish"
                Layout.alignment: Qt.AlignHCenter
                variant: ButtonLook.Primary
                size: ButtonLook.Large
                text: root.texts.button || ""
                onClicked: root.finish()
            }
            FootNote {
                objectName: "readyFootNote"
                Layout.alignment: Qt.AlignHCenter
                note: root.texts.footNote || ""
            }
        }
    }
}
