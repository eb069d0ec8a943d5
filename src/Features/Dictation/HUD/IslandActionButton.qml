import QtQuick
import QtQuick.Controls
import Velto.Design
import Velto.Dictation.HUD

// One of the island's buttons: a symbol (the label as its tooltip), or the
// error's text. Stop is the accent one.
VeltoButton {
    id: root

    required property string label
    required property string actionKind
    /// Empty when the button shows its label.
    required property string actionSymbol
    property IslandModel model: null

    objectName: "islandAction-" + actionKind
    variant: actionKind === "stop" ? ButtonLook.Accent : ButtonLook.Secondary
    size: ButtonLook.Small
    iconOnly: actionSymbol !== ""
    symbol: actionSymbol
    symbolSize: 11
    text: iconOnly ? "" : label
    Accessible.name: label
    ToolTip.visible: iconOnly && hovered
    ToolTip.text: Accessible.name
    onClicked: if (model) model.perform(actionKind)
}
