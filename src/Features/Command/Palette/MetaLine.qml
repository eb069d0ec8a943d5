import QtQuick
import Velto.Design

// One line of facts with small dots between them.
Row {
    id: root
    property var parts: []

    spacing: 8
    Repeater {
        model: root.parts
        Row {
            id: part
            required property string modelData
            required property int index
            spacing: 8
            Rectangle {
                visible: part.index > 0
                width: 3
                height: 3
                radius: 1.5
                anchors.verticalCenter: parent.verticalCenter
                color: Theme.tertiary
            }
            Text {
                textFormat: Text.PlainText
                text: part.modelData
                font: Theme.font(12)
                color: Theme.secondary
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
    }
}
