import QtQuick
import Velto.Dictation.HUD

// The island's root in its panel: the body floats 10 points below the top
// edge.
Item {
    id: root
    objectName: "IslandStage"

    property IslandModel model: null

    IslandBody {
        id: body
        model: root.model
        anchors.horizontalCenter: parent.horizontalCenter
        y: 10
    }
}
