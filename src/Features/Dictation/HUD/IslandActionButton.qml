import QtQuick
import QtQuick.Controls
import Velto.Design
import Velto.Dictation.HUD

// One of the island's buttons: a symbol (the label as its tooltip), or the
// error's text. Stop is the accent one.
VeltoButton {
    id: root

    property var entry: ({})
    property IslandModel model: null
    readonly property string kind: entry.kind !== undefined ? entry.kind : ""

    objectName: "islandAction-" + kind
    variant: kind === "stop" ? ButtonLook.Accent : ButtonLook.Secondary
    size: ButtonLook.Small
    iconOnly: entry.symbol !== undefined && entry.symbol !== ""
    symbol: iconOnly ? entry.symbol : ""
    symbolSize: 11
    text: iconOnly ? "" : (entry.label !== undefined ? entry.label : "")
    Accessible.name: entry.label !== undefined ? entry.label : ""
    ToolTip.visible: iconOnly && hovered
    ToolTip.text: Accessible.name
    onClicked: if (model) model.perform(kind)
}
