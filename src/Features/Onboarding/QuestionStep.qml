pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.Onboarding

// One question: a tile per answer in two columns. The step's model decides
// which tile is lit and when the answer is handed on.
Item {
    id: root
    property QuestionStepModel step: null

    objectName: "questionStep"
    ColumnLayout {
        anchors.centerIn: parent
        width: 474
        spacing: 30
        StepTitle {
            Layout.fillWidth: true
            title: root.step ? root.step.title : ""
            subtitle: root.step ? root.step.subtitle : ""
        }
        Grid {
            Layout.alignment: Qt.AlignHCenter
            columns: 2
            columnSpacing: 10
            rowSpacing: 10
            Repeater {
                model: root.step ? root.step.tiles : null
                AnswerTile {
                    id: tile
                    required property string answerId
                    required label
                    required symbol
                    required lit
                    objectName: "answer_" + tile.answerId
                    width: 232
                    onTap: if (root.step) root.step.tap(tile.answerId)
                }
            }
        }
        Row {
            Layout.alignment: Qt.AlignHCenter
            spacing: 6
            VeltoButton {
                objectName: "questionBack"
                visible: root.step !== null && root.step.showsBack
                variant: ButtonLook.Ghost
                size: ButtonLook.Small
                text: "Back"
                onClicked: root.step.back()
            }
            VeltoButton {
                objectName: "questionSkip"
                variant: ButtonLook.Ghost
                size: ButtonLook.Small
                text: "Skip"
                onClicked: if (root.step) root.step.skip()
            }
        }
    }
}
