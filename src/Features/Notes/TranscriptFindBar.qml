import QtQuick
import Velto.Design
import Velto.Notes

// The transcript's find bar: the field, the match counter, the steps and
// Done. `model` (a TranscriptModel) finds and steps; whoever shows the bar
// keeps the query, hears it typed (`edited`) and closes the bar.
Row {
    id: root
    property var model: null
    readonly property bool fieldFocused: field.activeFocus
    signal edited(string text)
    /// Done, or Escape in the field.
    signal closeRequested()

    function focusField() {
        field.forceActiveFocus()
    }
    function dropFocus() {
        field.focus = false
    }

    spacing: 10

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: 260
        height: fieldRow.implicitHeight + 14
        radius: 9
        color: Theme.fill
        border.width: 1
        border.color: field.activeFocus ? Theme.alpha(Theme.primary, 0.7) : Theme.hairline
        Row {
            id: fieldRow
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                symbol: "magnifyingglass"
                size: 11
                color: Theme.tertiary
            }
            TextInput {
                id: field
                objectName: "findField"
                anchors.verticalCenter: parent.verticalCenter
                width: 260 - 20 - 11 - fieldRow.spacing
                clip: true
                text: root.model ? root.model.find : ""
                font: Theme.vtBody
                color: Theme.text
                selectionColor: Theme.alpha(Theme.primary, 0.6)
                selectByMouse: true
                onTextEdited: root.edited(text)
                Keys.onReturnPressed: if (root.model) root.model.step(1)
                Keys.onEnterPressed: if (root.model) root.model.step(1)
                Keys.onEscapePressed: root.closeRequested()
                Text {
                    anchors.fill: parent
                    visible: field.text.length === 0 && field.preeditText.length === 0
                    textFormat: Text.PlainText
                    text: "Find in the transcript"
                    color: Theme.tertiary
                    font: Theme.vtBody
                    elide: Text.ElideRight
                }
            }
        }
    }
    Text {
        objectName: "findCounter"
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(48, implicitWidth)
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        text: root.model ? root.model.counter : ""
        color: Theme.tertiary
        font: Theme.vtMono
    }
    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        VeltoButton {
            objectName: "previousMatch"
            variant: ButtonLook.Ghost
            size: ButtonLook.Small
            iconOnly: true
            symbol: "chevron.up"
            enabled: root.model !== null && root.model.matchCount > 0
            onClicked: root.model.step(-1)
        }
        VeltoButton {
            objectName: "nextMatch"
            variant: ButtonLook.Ghost
            size: ButtonLook.Small
            iconOnly: true
            symbol: "chevron.down"
            enabled: root.model !== null && root.model.matchCount > 0
            onClicked: root.model.step(1)
        }
    }
    VeltoButton {
        objectName: "findDone"
        anchors.verticalCenter: parent.verticalCenter
        variant: ButtonLook.Ghost
        size: ButtonLook.Small
        text: "Done"
        onClicked: root.closeRequested()
    }
}
