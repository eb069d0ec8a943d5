import QtQuick
import QtQuick.Layouts
import Velto.Design

// One row of the roster, a member or an invitation: the person, the role
// (a pill where it may be changed), the status dot and the row menu. What
// it shows and allows comes from the roster's row (MembersView.rows).
Item {
    id: root
    /// "member" or "invitation".
    property string kind: ""
    property string initials: ""
    property string title: ""
    property string subtitle: ""
    property bool pending: false
    property string role: ""
    property string roleText: ""
    /// The role shows as a pill that changes it.
    property bool pill: false
    property bool pillEnabled: false
    property bool menu: false
    property bool menuEnabled: false
    property string menuItem: ""
    property string help: ""
    property string status: ""
    /// The status dot is lit.
    property bool lit: false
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
                initials: root.initials
                lit: false
                pending: root.pending
                size: 30
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: root.title
                    font: Theme.vtLabel
                    color: Theme.text
                    maximumLineCount: 1
                    elide: root.kind === "invitation" ? Text.ElideMiddle : Text.ElideRight
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: root.subtitle
                    font: Theme.font(11.5)
                    color: Theme.tertiary
                    maximumLineCount: 1
                    elide: Text.ElideMiddle
                }
            }
        }
        Item {
            Layout.preferredWidth: 140
            implicitHeight: pill.visible ? pill.implicitHeight : roleLabel.implicitHeight
            MenuPill {
                id: pill
                objectName: "rolePill"
                visible: root.pill
                enabled: root.pillEnabled
                pillWidth: 124
                value: root.role
                options: root.roleChoices
                onPick: id => root.pickRole(id)
            }
            Text {
                id: roleLabel
                textFormat: Text.PlainText
                visible: !pill.visible
                anchors.verticalCenter: parent.verticalCenter
                text: root.roleText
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
                color: root.lit ? Theme.primary : Theme.tertiary
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: root.status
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
                visible: root.menu
                enabled: root.menuEnabled
                help: root.help
                items: [{title: root.menuItem, action: () => root.menuChosen()}]
            }
        }
    }
}
