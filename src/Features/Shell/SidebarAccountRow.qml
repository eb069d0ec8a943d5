import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velto.Design

// Who is signed in, at the foot of the sidebar; opens the settings.
AbstractButton {
    id: root
    property bool collapsed: false
    /// {initials, name, email, selected, tooltip, accessibleName}
    property var account: ({})
    readonly property bool selected: account.selected === true

    signal open()

    objectName: "sidebarAccountRow"
    hoverEnabled: true
    padding: collapsed ? 4 : 6
    onClicked: open()
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    ToolTip.text: account.tooltip || ""
    ToolTip.visible: hovered
    ToolTip.delay: 500
    Accessible.name: account.accessibleName || ""

    background: Rectangle {
        radius: 10
        color: root.selected ? Qt.rgba(1, 1, 1, 0.08) : root.hovered ? Qt.rgba(1, 1, 1, 0.05) : "transparent"
        Behavior on color { ColorAnimation { duration: 150 } }
        FocusRing {
            shown: root.visualFocus
            cornerRadius: 10
            outset: 0
        }
    }
    contentItem: RowLayout {
        spacing: 10
        Rectangle {
            implicitWidth: 28
            implicitHeight: 28
            radius: 14
            color: Qt.rgba(1, 1, 1, root.selected ? 0.16 : 0.10)
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: root.account.initials || "?"
                font: Theme.font(11, Font.DemiBold)
                color: Theme.text
            }
        }
        ColumnLayout {
            visible: !root.collapsed
            Layout.fillWidth: true
            spacing: 1
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: root.account.name || ""
                font: Theme.vtLabel
                color: Theme.text
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                textFormat: Text.PlainText
                visible: (root.account.email || "") !== ""
                Layout.fillWidth: true
                text: root.account.email || ""
                font: Theme.font(11)
                color: Theme.tertiary
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }
        }
        SymbolImage {
            visible: !root.collapsed
            symbol: "gearshape"
            size: 12
            color: root.selected || root.hovered ? Theme.secondary : Theme.tertiary
        }
    }
}
