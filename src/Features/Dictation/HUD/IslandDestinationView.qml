import QtQuick
import Velto.Design
import Velto.Dictation.HUD

// The application the words go to: its icon, its name and a divider.
Row {
    id: root

    property IslandModel model: null
    readonly property bool ready: model !== null

    spacing: 5
    opacity: visible ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }

    Item {
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 14
        visible: root.ready && root.model.hasAppId

        IslandPicture {
            id: icon
            anchors.fill: parent
            visible: !empty
        }
        Binding {
            when: root.ready
            target: icon
            property: "image"
            // QImage is no type the linter of this Qt knows.
            value: root.model ? root.model.appIcon : null // qmllint disable type
        }
        Rectangle {
            anchors.fill: parent
            visible: !icon.visible
            radius: 3.5
            color: Qt.rgba(1, 1, 1, 0.14)
        }
    }
    Text {
        textFormat: Text.PlainText
        anchors.verticalCenter: parent.verticalCenter
        visible: text !== ""
        text: root.ready ? root.model.appName : ""
        width: Math.min(implicitWidth, 96)
        elide: Text.ElideRight
        maximumLineCount: 1
        font: Theme.font(11.5, Font.Medium)
        color: Qt.rgba(1, 1, 1, 0.62)
    }
    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: 1
        height: 14
        color: Qt.rgba(1, 1, 1, 0.14)
    }
}
