import QtQuick
import QtQuick.Controls.Basic as Basic
import QtQuick.Controls.impl

// A menu row with its words shown as they are: rows carry note titles and
// people's addresses, which the standard label would read as markup (and an
// <img> in one would be fetched as the menu opens).
Basic.MenuItem {
    id: control

    contentItem: Row {
        leftPadding: control.checkable && control.indicator ? control.indicator.width + control.spacing : 0
        spacing: control.spacing

        IconLabel {
            anchors.verticalCenter: parent.verticalCenter
            visible: String(control.icon.source) !== ""
            icon: control.icon
            display: Basic.AbstractButton.IconOnly
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            color: control.palette.windowText
        }
    }
}
