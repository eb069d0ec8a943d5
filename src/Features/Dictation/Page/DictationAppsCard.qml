pragma ComponentBehavior: Bound
import QtQuick
import Velto.Design
import Velto.Dictation.Page

// The applications dictated into most over the last 30 days.
DictationRailCard {
    id: root
    property DictationPageHost host: null
    title: "Where you talk"
    detail: host ? host.appsDetail : ""

    Text {
        visible: appRows.count === 0
        width: parent ? parent.width : 0
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
        text: "The apps you dictate into show here."
        font: Theme.vtCaption
        color: Theme.tertiary
    }
    Column {
        visible: appRows.count > 0
        width: parent ? parent.width : 0
        spacing: 10
        Repeater {
            id: appRows
            model: root.host ? root.host.apps : null
            delegate: Column {
                id: app
                required property string name
                required property string words
                required property real fraction
                width: parent ? parent.width : 0
                spacing: 5
                Item {
                    width: parent.width
                    height: nameText.implicitHeight
                    Text {
                        id: nameText
                        width: parent.width - countText.implicitWidth - 8
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                        text: app.name
                        font: Theme.font(13, Font.Medium)
                        color: Theme.text
                    }
                    Text {
                        id: countText
                        anchors.right: parent.right
                        textFormat: Text.PlainText
                        text: app.words
                        font: Theme.vtCaption
                        color: Theme.tertiary
                    }
                }
                Rectangle {
                    width: parent.width
                    height: 4
                    radius: 2
                    color: Qt.rgba(1, 1, 1, 0.06)
                    Rectangle {
                        height: parent.height
                        radius: 2
                        width: Math.max(parent.width * app.fraction, 4)
                        color: Theme.alpha(Theme.primary, 0.75)
                    }
                }
            }
        }
    }
}
