import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Velto.Design

// One member note of the admin dashboard: the owner's circle, the title
// over the owner and length, and the day. The whole row opens the note.
T.AbstractButton {
    id: root
    property string initials: ""
    property string title: ""
    /// The owner, then the length when the note has one.
    property string detail: ""
    property string date: ""

    hoverEnabled: true
    implicitHeight: line.implicitHeight + 20

    background: Rectangle {
        color: root.hovered ? Qt.rgba(1, 1, 1, 0.04) : "transparent"
    }
    contentItem: Item {}

    RowLayout {
        id: line
        x: 16
        y: 10
        width: root.width - 32
        spacing: 12

        PersonCircle {
            initials: root.initials
            size: 30
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: root.title
                font: Theme.vtLabel
                color: Theme.text
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: root.detail
                font: Theme.font(11.5)
                color: Theme.tertiary
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
        Text {
            textFormat: Text.PlainText
            Layout.leftMargin: 12
            text: root.date
            font: Theme.vtCaption
            color: Theme.tertiary
        }
    }

    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    FocusRing {
        shown: root.visualFocus
        cornerRadius: 8
    }
}
