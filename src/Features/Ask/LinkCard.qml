import QtQuick
import QtQuick.Templates as T
import Velto.Design

// One outside item an answer read: an e-mail or a file. Opens its address;
// without one it cannot be clicked.
T.AbstractButton {
    id: root
    /// AskDesk::linkLook.
    property var look: ({})

    hoverEnabled: true
    enabled: look.enabled ?? false
    Accessible.name: look.title ?? ""
    implicitWidth: 292
    implicitHeight: row.implicitHeight + 24
    padding: 0

    background: Rectangle {
        radius: 12
        color: Qt.rgba(1, 1, 1, root.hovered ? 0.08 : 0.05)
        border.width: 1
        border.color: Theme.hairline
    }
    contentItem: Item {}

    Row {
        id: row
        x: 12
        y: 12
        width: root.width - 24
        spacing: 10
        Item {
            width: 16
            height: symbol.height
            SymbolImage {
                id: symbol
                anchors.horizontalCenter: parent.horizontalCenter
                symbol: root.look.symbol ?? "doc.text"
                size: 12
                color: Theme.secondary
            }
        }
        Column {
            width: parent.width - 26
            spacing: 3
            Text {
                textFormat: Text.PlainText
                text: root.look.kind ?? ""
                font.pixelSize: 10
                font.weight: Font.DemiBold
                font.letterSpacing: 0.5
                color: Theme.tertiary
            }
            Text {
                width: parent.width
                textFormat: Text.PlainText
                text: root.look.title ?? ""
                font: Theme.font(12.5, Font.DemiBold)
                color: Theme.text
                elide: Text.ElideRight
            }
            Text {
                visible: root.look.hasSnippet ?? false
                width: parent.width
                textFormat: Text.PlainText
                text: root.look.snippet ?? ""
                font: Theme.font(12)
                color: Theme.secondary
                elide: Text.ElideRight
            }
        }
    }

    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    FocusRing {
        shown: root.visualFocus
        cornerRadius: 12
    }
}
