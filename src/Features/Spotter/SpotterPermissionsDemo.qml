import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.Spotter

// The delegates read the demo's own ids and properties; the linter is
// told they resolve.
// qmllint disable unqualified

// The permissions step's rows: the screen, the microphone and this
// computer's sound, each with "Allow" or a check mark. A holder of its own
// is read every second while the demo shows. The rows spring when a state
// changes, reduced motion or not.
ColumnLayout {
    id: root
    required property SpotterDemoKit kit
    readonly property SpotterPermissionsDemoModel model: permissions

    objectName: "spotterPermissionsDemo"
    spacing: 6

    SpotterPermissionsDemoModel {
        id: permissions
        kit: root.kit
        active: root.visible
    }

    // Three rows for good: a state that changes springs in its row rather
    // than making the rows anew.
    Repeater {
        model: permissions.rows
        delegate: Staggered {
            id: row
            required index
            required property string symbol
            required property string title
            required property string detail
            required property bool granted
            kit: root.kit
            Layout.fillWidth: true

            Rectangle {
                objectName: "spotterPermissionRow"
                implicitWidth: line.implicitWidth + 20
                implicitHeight: line.implicitHeight + 14
                radius: 10
                color: Theme.fill

                RowLayout {
                    id: line
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    anchors.topMargin: 7
                    anchors.bottomMargin: 7
                    spacing: 10

                    Item {
                        implicitWidth: 20
                        implicitHeight: symbolImage.implicitHeight
                        SymbolImage {
                            id: symbolImage
                            anchors.centerIn: parent
                            symbol: row.symbol
                            size: 14
                            color: Theme.secondary
                        }
                    }
                    Column {
                        spacing: 1
                        Text {
                            textFormat: Text.PlainText
                            text: row.title
                            font: Theme.vtLabel
                            color: Theme.text
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: row.detail
                            font: Theme.vtCaption
                            color: Theme.tertiary
                        }
                    }
                    Item { Layout.fillWidth: true }
                    Item {
                        implicitWidth: row.granted ? check.implicitWidth : allow.implicitWidth
                        implicitHeight: allow.implicitHeight
                        SymbolImage {
                            id: check
                            objectName: "spotterPermissionGranted"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            implicitWidth: 16
                            implicitHeight: 16
                            symbol: "checkmark.circle.fill"
                            size: 16
                            color: Theme.primary
                            visible: opacity > 0
                            opacity: row.granted ? 1 : 0
                            scale: row.granted ? 1 : 0.00001
                            Behavior on opacity { NumberAnimation { duration: SpotterMotion.popMs; easing: SpotterMotion.pop } }
                            Behavior on scale { NumberAnimation { duration: SpotterMotion.popMs; easing: SpotterMotion.pop } }
                        }
                        VeltoButton {
                            id: allow
                            objectName: "spotterPermissionAllow"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Allow"
                            variant: ButtonLook.Secondary
                            size: ButtonLook.Small
                            minWidth: 64
                            enabled: !row.granted
                            visible: opacity > 0
                            opacity: row.granted ? 0 : 1
                            Behavior on opacity { NumberAnimation { duration: SpotterMotion.popMs; easing: SpotterMotion.pop } }
                            onClicked: permissions.allow(row.index)
                        }
                    }
                }
            }
        }
    }

    // Where a request could not be answered here, what to do by hand.
    Text {
        objectName: "spotterPermissionsHelp"
        Layout.fillWidth: true
        visible: text.length > 0
        textFormat: Text.PlainText
        text: permissions.help
        font: Theme.vtCaption
        color: Theme.secondary
        wrapMode: Text.Wrap
    }
}
