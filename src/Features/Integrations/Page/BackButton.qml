import QtQuick
import Velto.Design

// "Integrations" with a chevron, back to the list; it reaches into the margin.
Item {
    id: root
    signal back()
    implicitWidth: button.implicitWidth - 10
    implicitHeight: button.implicitHeight + 16

    VeltoButton {
        id: button
        objectName: "backButton"
        x: -10
        text: "Integrations"
        symbol: "chevron.left"
        symbolSize: 11
        variant: ButtonLook.Ghost
        size: ButtonLook.Small
        onClicked: root.back()
    }
}
