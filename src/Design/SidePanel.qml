import QtQuick
import QtQuick.Controls.Basic
import Velto.Design

// A panel over a dimmed page at the right edge: a title bar with a close
// button and scrolling content. The page removes it in its `onClose`.
Item {
    id: root
    property string title: ""
    /// A symbol shown before the title; empty for none.
    property string symbol: ""
    property real panelWidth: 420
    property bool escapes: true
    default property alias content: body.data
    signal close()

    width: parent ? parent.width : panelWidth
    height: parent ? parent.height : 600

    MouseArea {
        objectName: "scrim"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        // The pointer is over the overlay now: what is behind loses its
        // hover, and with it its tooltip.
        hoverEnabled: true
        onClicked: root.close()
        onWheel: (wheel) => wheel.accepted = true
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.3)
        }
    }

    Shadow {
        caster: panel
        color: Qt.rgba(0, 0, 0, 0.4)
        blur: 30
        offsetX: -8
        radius: 0
    }
    Rectangle {
        id: panel
        objectName: "panel"
        x: root.width - width
        width: root.panelWidth
        height: root.height
        color: Theme.dialogFill

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        Item {
            id: header
            width: parent.width
            height: 56
            Row {
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.symbol !== ""
                    symbol: root.symbol
                    size: 12
                    color: Theme.primary
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.title
                    font: Theme.vtHeading
                    color: Theme.text
                }
            }
            VeltoButton {
                objectName: "closeButton"
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                variant: ButtonLook.Ghost
                size: ButtonLook.Small
                iconOnly: true
                symbol: "xmark"
                symbolSize: 9
                Accessible.name: "Close"
                ToolTip.text: "Close (esc)"
                ToolTip.visible: hovered
                ToolTip.delay: 500
                onClicked: root.close()
            }
        }
        Hairline {
            y: header.height
            width: parent.width
        }
        Flickable {
            y: header.height + 1
            width: parent.width
            height: parent.height - y
            clip: true
            contentHeight: body.implicitHeight + 40
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: body
                x: 20
                y: 20
                width: panel.width - 40
            }
        }
        Hairline {
            vertical: true
            height: parent.height
        }
    }

    OverlayKeys {
        id: keys
        showing: root.visible
        escapes: root.escapes
        onEscapePressed: root.close()
    }
    // Modal like a dialog card: the keyboard stays in the panel.
    FocusTrap {
        scope: root
        active: root.visible && root.enabled
        topmost: keys.onTop
        onEscapePressed: if (root.escapes) root.close()
    }
}
