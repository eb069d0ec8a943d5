import QtQuick
import QtQuick.Controls.Basic
import Velto.Design
import Velto.Ask

// Its components reach the view's ids from a Loader; Qt 6.4 refuses to load
// bound components through a Loader, so they stay unbound and the linter
// is told their outer ids resolve.
// qmllint disable unqualified

// The user's question: avatar, "You" and the time, the question, and on
// hover Copy and (once the answer settled) Edit.
Item {
    id: root
    property var kit: null
    property var look: ({})
    signal edit(string question)

    implicitHeight: Math.max(24, column.implicitHeight)
    readonly property bool hovering: hover.hovered
    property bool actionsWanted: false
    onHoveringChanged: if (hovering) actionsWanted = true

    HoverHandler { id: hover }
    AskCopyFeedback { id: feedback; kit: root.kit }

    Rectangle {
        width: 24
        height: 24
        radius: 12
        color: Qt.rgba(1, 1, 1, 0.1)
        Text {
            anchors.centerIn: parent
            text: root.look.initials ?? "Y"
            textFormat: Text.PlainText
            font: Theme.font(9.5, Font.DemiBold)
            color: Theme.text
        }
    }
    Column {
        id: column
        x: 36
        width: root.width - 36
        spacing: 4
        Item {
            width: parent.width
            height: 20
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Text { text: "You"; font: Theme.font(13, Font.DemiBold); color: Theme.text }
                Text {
                    textFormat: Text.PlainText
                    anchors.baseline: parent.children[0].baseline
                    text: root.look.askedTime ?? ""
                    font: Theme.vtCaption
                    color: Theme.tertiary
                }
            }
            // Copy and Edit are made on the first hover: most questions of a
            // saved conversation are never pointed at.
            Loader {
                anchors.right: parent.right
                height: 20
                active: root.actionsWanted
                sourceComponent: Row {
                    objectName: "questionActions"
                    height: 20
                    // Zero as it is made, so the first hover fades it in too.
                    property bool made: false
                    Component.onCompleted: made = true
                    opacity: made && root.hovering ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 150; easing: Theme.easeOut } }
                    VeltoButton {
                        objectName: "questionCopy"
                        text: feedback.copied ? "Copied" : "Copy"
                        variant: ButtonLook.Ghost
                        size: ButtonLook.Small
                        onClicked: feedback.copy(root.look.question)
                    }
                    VeltoButton {
                        objectName: "questionEdit"
                        visible: root.look.canEdit ?? false
                        text: "Edit"
                        variant: ButtonLook.Ghost
                        size: ButtonLook.Small
                        onClicked: root.edit(root.look.question)
                        ToolTip.text: "Edit and ask again"
                        ToolTip.visible: hovered
                        ToolTip.delay: 500
                    }
                }
            }
        }
        TextEdit {
            width: parent.width
            text: root.look.question ?? ""
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            // Read as the question, not as an empty field.
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            wrapMode: TextEdit.Wrap
            font: Theme.font(14, Font.Medium)
            color: Theme.text
            selectionColor: Theme.alpha(Theme.primary, 0.45)
        }
    }
}
