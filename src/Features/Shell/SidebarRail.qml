pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velto.Design
import Velto.Shell

// The sidebar's column: brand and chevron, the main pages, the workspace
// group, the hint and the account row. Plain values in, choices out.
Item {
    id: root
    property string userName: ""
    property string userEmail: ""
    property string userInitials: ""
    property bool collapsed: false
    property int page: 0
    property bool inWorkspace: false
    property string role: ""

    signal go(int page)
    signal toggle()

    readonly property SidebarRailModel rail: SidebarRailModel {
        userName: root.userName
        userEmail: root.userEmail
        userInitials: root.userInitials
        collapsed: root.collapsed
        page: root.page
        inWorkspace: root.inWorkspace
        role: root.role
    }

    implicitWidth: collapsed ? 60 : 220
    implicitHeight: 600
    width: implicitWidth
    clip: true

    component Chevron: AbstractButton {
        id: chevron
        objectName: "sidebarChevron"
        implicitWidth: 22
        implicitHeight: 22
        hoverEnabled: true
        onClicked: root.toggle()
        Keys.onReturnPressed: chevron.clicked()
        Keys.onEnterPressed: chevron.clicked()
        ToolTip.text: root.rail.chevronTooltip
        ToolTip.visible: hovered
        ToolTip.delay: 500
        Accessible.name: root.rail.chevronTooltip
        background: Rectangle {
            radius: 6
            color: chevron.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
            FocusRing {
                shown: chevron.visualFocus
                cornerRadius: 6
                outset: 0
            }
        }
        contentItem: Item {
            SymbolImage {
                anchors.centerIn: parent
                symbol: root.rail.chevronSymbol
                size: 11
                color: chevron.hovered ? Theme.text : Theme.tertiary
            }
        }
    }

    // A row of the rail's models: its page, words and picture.
    component PageRow: AbstractButton {
        id: row
        required property int page
        required property string title
        required property string symbol
        required property bool selected
        /// The title when collapsed, else empty.
        required property string tooltip
        readonly property bool current: selected
        implicitHeight: 34
        hoverEnabled: true
        onClicked: root.go(row.page)
        Keys.onReturnPressed: row.clicked()
        Keys.onEnterPressed: row.clicked()
        ToolTip.text: row.tooltip
        ToolTip.visible: hovered && row.tooltip !== ""
        ToolTip.delay: 500
        Accessible.name: row.title
        background: Rectangle {
            radius: 9
            color: row.current ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
            FocusRing {
                shown: row.visualFocus
                cornerRadius: 9
                outset: 0
            }
        }
        contentItem: RowLayout {
            spacing: 10
            Item { Layout.fillWidth: root.collapsed; visible: root.collapsed }
            Item {
                Layout.leftMargin: root.collapsed ? 0 : 10
                implicitWidth: 18
                implicitHeight: 18
                SymbolImage {
                    anchors.centerIn: parent
                    symbol: row.symbol
                    size: 15
                    color: row.current ? Theme.text : Theme.secondary
                }
            }
            Text {
                textFormat: Text.PlainText
                visible: !root.collapsed
                Layout.fillWidth: true
                text: row.title
                font: Theme.vtLabel
                color: row.current ? Theme.text : Theme.secondary
                elide: Text.ElideRight
            }
            Item { Layout.fillWidth: root.collapsed; visible: root.collapsed }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: root.collapsed ? 10 : 12
        anchors.topMargin: root.collapsed ? 12 : 12
        spacing: 4

        // The brand with the chevron.
        RowLayout {
            visible: !root.collapsed
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.topMargin: 10
            Layout.bottomMargin: 18
            spacing: 8
            VeltoMark { size: 20; color: Theme.text }
            Text {
                text: "Velto"
                font: Theme.font(15, Font.DemiBold)
                color: Theme.text
            }
            Item { Layout.fillWidth: true }
            Chevron {}
        }
        ColumnLayout {
            visible: root.collapsed
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 10
            Layout.bottomMargin: 12
            spacing: 6
            VeltoMark { Layout.alignment: Qt.AlignHCenter; size: 20; color: Theme.text }
            Chevron { Layout.alignment: Qt.AlignHCenter }
        }

        // Rows sit in plain columns and their models change in place, so a
        // change of selection or form updates them rather than making them
        // anew: Qt Quick's layouts of this version can touch a row the
        // repeater has just destroyed.
        Column {
            Layout.fillWidth: true
            spacing: 4
            Repeater {
                model: root.rail.mainRows
                PageRow {
                    width: parent ? parent.width : 0
                }
            }
        }

        // The group divider: a heading when expanded, a short rule when not.
        Text {
            textFormat: Text.PlainText
            visible: !root.collapsed
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.topMargin: 14
            Layout.bottomMargin: 2
            text: root.rail.groupHeading
            font: Theme.font(10.5, Font.Medium)
            color: Theme.tertiary
        }
        Hairline {
            visible: root.collapsed
            Layout.fillWidth: false
            Layout.preferredWidth: 20
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            Layout.bottomMargin: 8
        }

        Column {
            Layout.fillWidth: true
            spacing: 4
            Repeater {
                model: root.rail.workspaceRows
                PageRow {
                    width: parent ? parent.width : 0
                }
            }
        }

        Item { Layout.fillHeight: true }

        Text {
            textFormat: Text.PlainText
            visible: !root.collapsed
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.bottomMargin: 4
            text: root.rail.hint
            font: Theme.font(10.5)
            color: Theme.tertiary
        }
        Item { implicitHeight: 4 }

        SidebarAccountRow {
            Layout.fillWidth: !root.collapsed
            Layout.alignment: root.collapsed ? Qt.AlignHCenter : Qt.AlignLeft
            collapsed: root.collapsed
            account: root.rail.account
            onOpen: root.go(7)
        }
    }
}
