import QtQuick
import Velto.Design

// The foot of the notes tab: a divider, the line about the recording kept on
// this computer with its button, and the line about how voices were told
// apart. What shows is decided in C++ (NotesBody).
Item {
    id: root
    /// {folderShown, folderLine, folderButton, youShown, youLine}
    property var foot: ({})
    signal reveal()

    implicitHeight: column.implicitHeight + 4

    Column {
        id: column
        y: 4
        width: root.width
        spacing: 6
        Item {
            width: parent.width
            height: 11
            Hairline { width: parent.width }
        }
        Row {
            visible: !!root.foot.folderShown
            spacing: 4
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.foot.folderLine || ""
                textFormat: Text.PlainText
                font: Theme.vtCaption
                color: Theme.tertiary
            }
            Text {
                objectName: "footReveal"
                anchors.verticalCenter: parent.verticalCenter
                text: root.foot.folderButton || ""
                textFormat: Text.PlainText
                font: Theme.vtCaption
                color: Theme.secondary
                TapHandler { onTapped: root.reveal() }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
        }
        Text {
            visible: !!root.foot.youShown
            width: parent.width
            text: root.foot.youLine || ""
            textFormat: Text.PlainText
            font: Theme.vtCaption
            color: Theme.tertiary
            wrapMode: Text.Wrap
        }
    }
}
