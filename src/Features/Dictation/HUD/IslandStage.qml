import QtQuick
import Velto.Dictation.HUD

// The island's root in its panel: the body hangs from the top edge, or
// floats 10 points below it on a screen without a notch.
Item {
    id: root
    objectName: "IslandStage"

    property IslandModel model: null

    IslandBody {
        id: body
        model: root.model
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.model && !root.model.hasNotch ? 10 : 0
    }
}
