import QtQuick
import Velto.Design

// A card floating over a dimmed page. A click on the scrim closes; Escape
// closes too when `escapes`. The page removes the card in its `onClose`.
// While it shows, it keeps the keyboard: the focus goes to `initialFocus`
// (else its first control) with the ring, Tab goes round its own controls,
// and nothing behind it takes keys (see FocusTrap).
Item {
    id: root
    /// The card's outer width, its 22 px inner margin included.
    property real cardWidth: 380
    property bool escapes: true
    /// What a screen reader calls the dialog.
    property string title: ""
    /// The control that has the focus when the card opens.
    property Item initialFocus: null
    default property alias content: body.data
    signal close()

    width: parent ? parent.width : cardWidth + 48
    height: parent ? parent.height : card.height + 48

    // The scrim takes every click outside the card.
    MouseArea {
        objectName: "scrim"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        // The pointer is over the overlay now: what is behind loses its
        // hover, and with it its tooltip.
        hoverEnabled: true
        onClicked: root.close()
        // Nor does the page behind scroll under it.
        onWheel: (wheel) => wheel.accepted = true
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
        Accessible.role: Accessible.Dialog
        Accessible.name: root.title

        // Clicks on the card, its margin and border never reach the scrim.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: (wheel) => wheel.accepted = true
        }
        Column {
            id: body
            x: 22
            y: 22
            width: root.cardWidth - 44
        }
    }

    /// Return that no control inside took (a field's, say) is answered
    /// with `returnPressed`; a focused button takes its own Return.
    property bool returns: false
    signal returnPressed()

    OverlayKeys {
        id: keys
        showing: root.visible
        escapes: root.escapes
        onEscapePressed: root.close()
    }
    FocusTrap {
        scope: root
        initial: root.initialFocus
        active: root.visible && root.enabled
        topmost: keys.onTop
        onEscapePressed: if (root.escapes) root.close()
        onReturnPressed: if (root.returns) root.returnPressed()
    }
}
