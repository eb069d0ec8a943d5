import QtQuick
import QtQuick.Layouts
import Velto.Design

// One row of the roster, a member or an invitation: the person, the role
// (a pill where it may be changed), the status dot and the row menu. What
// it shows and allows comes whole from `row` (see MembersView.rows).
Item {
    id: root
    property var row: ({})
    property var roleChoices: []
    signal pickRole(string role)
    signal menuChosen()

    implicitHeight: line.implicitHeight + 20

    RowLayout {
        id: line
        x: 16
        y: 10
        width: root.width - 32
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            PersonCircle {
                initials: root.row.initials || ""
                lit: false
                pending: root.row.pending === true
                size: 30
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: root.row.title || ""
                    font: Theme.vtLabel
                    color: Theme.text
                    maximumLineCount: 1
                    elide: root.row.kind === "invitation" ? Text.ElideMiddle : Text.ElideRight
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: root.row.subtitle || ""
                    font: Theme.font(11.5)
                    color: Theme.tertiary
                    maximumLineCount: 1
                    elide: Text.ElideMiddle
                }
            }
        }
        Item {
            Layout.preferredWidth: 140
            implicitHeight: pill.visible ? pill.implicitHeight : roleText.implicitHeight
            MenuPill {
                id: pill
                objectName: "rolePill"
                visible: root.row.pill === true
                enabled: root.row.pillEnabled === true
                pillWidth: 124
                value: root.row.role || ""
                options: root.roleChoices
                onPick: id => root.pickRole(id)
            }
            Text {
                id: roleText
                textFormat: Text.PlainText
                visible: !pill.visible
                anchors.verticalCenter: parent.verticalCenter
                text: root.row.roleText || ""
                font: Theme.vtBody
                color: Theme.secondary
            }
        }
        Row {
            Layout.preferredWidth: 110
            spacing: 6
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 5
                height: 5
                radius: 2.5
                color: root.row.lit === true ? Theme.primary : Theme.tertiary
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: root.row.status || ""
                font: Theme.vtCaption
                color: Theme.secondary
            }
        }
        Item {
            Layout.preferredWidth: 32
            implicitHeight: 26
            RowMenu {
                objectName: "rowMenu"
                anchors.centerIn: parent
                visible: root.row.menu === true
                enabled: root.row.menuEnabled === true
                help: root.row.help || ""
                items: [{title: root.row.menuItem || "", action: () => root.menuChosen()}]
            }
        }
    }
}
