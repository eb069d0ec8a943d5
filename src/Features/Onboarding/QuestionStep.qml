import QtQuick
import QtQuick.Layouts
import Velto.Design

// One question: a tile per answer, the answer picked here drawn as chosen.
Item {
    id: root
    /// "role" or "source".
    property string kind: "role"
    property var options: []
    property string chosen: ""
    property bool canGoBack: false
    signal pick(string id)
    signal back()
    signal skip()

    Column {
        anchors.centerIn: parent
        width: Math.min(560, root.width - 80)
        spacing: 26
        StepTitle {
            width: parent.width
            title: root.kind === "role" ? "Who are you?" : "Where did you hear about us?"
        }
        Flow {
            width: parent.width
            spacing: 10
            Repeater {
                model: root.options
                VeltoButton {
                    required property var modelData
                    objectName: "answer_" + modelData.id
                    width: (parent.width - 10) / 2
                    variant: modelData.id === root.chosen ? ButtonLook.Primary : ButtonLook.Secondary
                    text: modelData.label
                    onClicked: root.pick(modelData.id)
                }
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10
            VeltoButton {
                objectName: "questionBack"
                visible: root.canGoBack
                variant: ButtonLook.Ghost
                size: ButtonLook.Small
                text: "Back"
                onClicked: root.back()
            }
            VeltoButton {
                objectName: "questionSkip"
                variant: ButtonLook.Ghost
                size: ButtonLook.Small
                text: "Skip"
                onClicked: root.skip()
            }
        }
    }
}
