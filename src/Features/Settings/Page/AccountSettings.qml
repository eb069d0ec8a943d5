import QtQuick
import Velto.Design
import Velto.Settings

// The Account pane: who is signed in, the web account settings and signing
// out (no question asked; the page goes once signed out).
Column {
    id: root
    property SettingsPageHost host: null
    readonly property AccountPane account: AccountPane {
        objectName: "accountPane"
        host: root.host
    }
    objectName: "accountSettings"
    width: parent ? parent.width : 0
    spacing: 22

    SettingsHeading { text: "Account" }

    SettingsGroup {
        Item {
            width: parent ? parent.width : 0
            height: Math.max(34, who.implicitHeight) + 28
            Rectangle {
                id: avatar
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                width: 34
                height: 34
                radius: 17
                color: Qt.rgba(1, 1, 1, 0.1)
                Text {
                    objectName: "accountInitials"
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: root.account.initials
                    font: Theme.font(12, Font.DemiBold)
                    color: Theme.text
                }
            }
            Column {
                id: who
                anchors.left: avatar.right
                anchors.leftMargin: 12
                anchors.right: manage.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    width: parent.width
                    textFormat: Text.PlainText
                    text: root.account.name
                    font: Theme.vtLabel
                    color: Theme.text
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    textFormat: Text.PlainText
                    text: root.account.email
                    font: Theme.vtCaption
                    color: Theme.tertiary
                    elide: Text.ElideRight
                }
            }
            VeltoButton {
                id: manage
                objectName: "manageButton"
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                text: "Manage"
                variant: ButtonLook.Secondary
                size: ButtonLook.Small
                onClicked: root.account.manage()
            }
        }
    }

    VeltoButton {
        objectName: "signOutButton"
        x: 4
        text: "Sign out"
        variant: ButtonLook.Ghost
        size: ButtonLook.Medium
        loading: root.account.signingOut
        onClicked: root.account.signOut()
    }
}
