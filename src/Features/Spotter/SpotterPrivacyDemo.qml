import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.Spotter

// Delegates and loaded components reach this file's ids; the linter is
// told they resolve.
// qmllint disable unqualified

// The privacy step's demo: a miniature shared screen in which Spotter's bar
// stays visible, beside the privacy statements coming in one by one.
RowLayout {
    id: root
    required property SpotterDemoKit kit
    /// The statements (SpotterTourSamples.badges).
    required property QtObject badges

    objectName: "spotterPrivacyDemo"
    spacing: 12

    // The shared screen.
    Rectangle {
        Layout.preferredWidth: 170
        Layout.preferredHeight: 112
        Layout.alignment: Qt.AlignTop
        radius: 10
        color: Qt.rgba(1, 1, 1, 0.04)
        border.width: 1.5
        border.color: Theme.alpha(Theme.primary, 0.6)

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 10
            width: 96
            height: 16
            radius: 8
            color: Theme.fill
            border.width: 1
            border.color: Theme.hairline
            Row {
                anchors.centerIn: parent
                spacing: 4
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 5
                    height: 5
                    radius: 2.5
                    color: Theme.primary
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: "Spotter"
                    font: Theme.font(8, Font.Medium)
                    color: Theme.secondary
                }
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 8
            textFormat: Text.PlainText
            text: "Sharing your screen"
            font: Theme.font(9, Font.Medium)
            color: Theme.primary
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        spacing: 7
        Repeater {
            model: root.badges
            delegate: Staggered {
                id: entry
                required property string symbol
                required property string text
                required index
                kit: root.kit
                Layout.fillWidth: true

                RowLayout {
                    objectName: "spotterPrivacyBadge"
                    spacing: 8
                    Item {
                        Layout.preferredWidth: 16
                        implicitHeight: 14
                        SymbolImage {
                            anchors.centerIn: parent
                            symbol: entry.symbol
                            size: 11
                            color: Theme.primary
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: entry.text
                        font: Theme.vtCaption
                        color: Theme.secondary
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}
