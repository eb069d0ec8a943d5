import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Velto.Design

// "Speak up on its own" for this meeting: the spark, the title, the state
// and a mini switch in a row, and the engine's problem under it. The switch
// shows `on` as given; a click only asks for the other position through
// `flip`, so it never shows a state the engine does not have.
ColumnLayout {
    id: root
    property bool on: false
    property string stateText: "Off"
    property string problem: ""
    signal flip(bool on)

    spacing: 4

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        ProactiveSpark {
            objectName: "proactiveSpark"
            Layout.alignment: Qt.AlignVCenter
            on: root.on
        }
        Text {
            textFormat: Text.PlainText
            text: "Speak up on its own"
            font: Theme.vtLabel
            color: Theme.text
        }
        Text {
            objectName: "proactiveState"
            textFormat: Text.PlainText
            text: root.stateText
            font: Theme.vtCaption
            color: Theme.tertiary
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
        T.AbstractButton {
            id: toggle
            objectName: "proactiveToggle"
            implicitWidth: 26
            implicitHeight: 15
            hoverEnabled: true
            focusPolicy: Qt.TabFocus
            Accessible.role: Accessible.CheckBox
            Accessible.name: "Speak up on its own"
            Accessible.checkable: true
            Accessible.checked: root.on
            ToolTip.text: "Lets Spotter put up an answer when it hears a question, an objection or a wrong claim. What is said goes to Velto while this is on."
            ToolTip.visible: hovered
            ToolTip.delay: 500
            onClicked: root.flip(!root.on)
            background: Rectangle {
                radius: height / 2
                color: root.on ? Theme.primary : Theme.alpha(Theme.text, 0.16)
            }
            contentItem: Item {
                Rectangle {
                    width: 11
                    height: 11
                    radius: 5.5
                    y: 2
                    x: root.on ? toggle.width - width - 2 : 2
                    color: "white"
                    Behavior on x { enabled: !Theme.reduceMotion; NumberAnimation { duration: 160; easing: Theme.easeOut } }
                }
            }
        }
    }
    // Wraps onto as many lines as it needs, never widening the panel.
    Text {
        objectName: "proactiveProblem"
        visible: root.problem !== ""
        textFormat: Text.PlainText
        text: root.problem
        font: Theme.vtCaption
        color: Theme.secondary
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
}
