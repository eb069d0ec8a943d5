import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.Spotter

// The delegates read the demo's own ids and properties; the linter is
// told they resolve.
// qmllint disable unqualified

// A row of labelled boxes ticked off in order: the first `done` are done.
// A box that becomes done springs to full size as its check mark pops in,
// reduced motion or not.
RowLayout {
    id: root
    required property var labels
    /// How many boxes, from the first, are done.
    property int done: 0

    objectName: "spotterStepsDemo"
    spacing: 10

    // One box per label, kept while the done count moves.
    Repeater {
        model: root.labels ? root.labels.length : 0
        delegate: Rectangle {
            id: box
            required property int index
            readonly property string modelData: root.labels[index]
            readonly property bool isDone: index < root.done

            objectName: "spotterStepBox"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: line.implicitWidth + 24
            implicitHeight: line.implicitHeight + 20
            radius: 10
            color: isDone ? Theme.alpha(Theme.primary, 0.12) : Theme.fill
            scale: isDone ? 1 : 0.98
            Behavior on scale { NumberAnimation { duration: SpotterMotion.popMs; easing: SpotterMotion.pop } }
            Behavior on color { ColorAnimation { duration: SpotterMotion.popMs; easing: SpotterMotion.pop } }

            RowLayout {
                id: line
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 8

                Item {
                    implicitWidth: 20
                    implicitHeight: 20
                    Rectangle {
                        anchors.fill: parent
                        radius: 10
                        color: "transparent"
                        border.width: 1.5
                        border.color: box.isDone ? Theme.primary : Theme.hairline
                    }
                    SymbolImage {
                        objectName: "spotterStepCheck"
                        anchors.centerIn: parent
                        symbol: "checkmark"
                        size: 10
                        color: Theme.primary
                        visible: opacity > 0
                        opacity: box.isDone ? 1 : 0
                        scale: box.isDone ? 1 : 0.00001
                        Behavior on opacity { NumberAnimation { duration: SpotterMotion.popMs; easing: SpotterMotion.pop } }
                        Behavior on scale { NumberAnimation { duration: SpotterMotion.popMs; easing: SpotterMotion.pop } }
                    }
                }
                Text {
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: box.modelData
                    font: Theme.vtLabel
                    color: box.isDone ? Theme.text : Theme.tertiary
                    elide: Text.ElideRight
                }
            }
        }
    }
}
