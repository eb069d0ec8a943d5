import QtQuick
import Velto.Design

// A card floating over a dimmed page. A click on the scrim closes; Escape
// closes too when `escapes`. The page removes the card in its `onClose`.
Item {
    id: root
    /// The card's outer width, its 22 px inner margin included.
    property real cardWidth: 380
    property bool escapes: true
    default property alias content: body.data
    signal close()

    width: parent ? parent.width : cardWidth + 48
    height: parent ? parent.height : card.height + 48

    // The scrim takes every click outside the card.
    MouseArea {
        objectName: "scrim"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onClicked: root.close()
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.35)
        }
    }

    Shadow {
        caster: card
        color: Qt.rgba(0, 0, 0, 0.5)
        blur: 40
        offsetY: 20
        radius: card.radius
    }
    Rectangle {
        id: card
        objectName: "card"
        anchors.centerIn: parent
        width: root.cardWidth
        height: body.implicitHeight + 44
        radius: 16
        color: Theme.dialogFill
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.12)

        // Clicks on the card, its margin and border never reach the scrim.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }
        Column {
            id: body
            x: 22
            y: 22
            width: root.cardWidth - 44
        }
    }

    /// Return answered while this card is on top; ConfirmDialog confirms.
    property bool returns: false
    signal returnPressed()

    OverlayKeys {
        showing: root.visible
        escapes: root.escapes
        returns: root.returns
        onEscapePressed: root.close()
        onReturnPressed: root.returnPressed()
    }
}
