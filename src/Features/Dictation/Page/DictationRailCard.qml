import QtQuick
import Velto.Design

// A titled card of the page's side column: the title, a short figure at
// the right of the title line, and the card's content below.
Item {
    id: root
    property string title: ""
    property string detail: ""
    default property alias content: body.data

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
        spacing: 14

        Item {
            width: parent.width
            height: Math.max(titleText.implicitHeight, detailText.implicitHeight)
            Text {
                id: titleText
                textFormat: Text.PlainText
                text: root.title
                font: Theme.vtLabel
                color: Theme.text
                elide: Text.ElideRight
                width: Math.min(implicitWidth, parent.width - detailText.implicitWidth - 8)
            }
            Text {
                id: detailText
                visible: text !== ""
                anchors.right: parent.right
                anchors.baseline: titleText.baseline
                textFormat: Text.PlainText
                text: root.detail
                font: Theme.vtCaption
                color: Theme.tertiary
            }
        }
        Item {
            id: body
            width: parent.width
            height: childrenRect.height
        }
    }
}
