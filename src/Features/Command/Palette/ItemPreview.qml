import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.Command

// A dictation, an action or a settings row: tile and title, the facts,
// the body text, and the button that runs it (with the action's keycap);
// a dictation also opens the Dictation page.
PreviewFrame {
    id: root
    property var preview: ({ kind: "action", id: "", symbol: "", tileStyle: "action", title: "", meta: [], body: "",
                             bodyRuns: [], bodyMuted: false, verb: "Run", keycap: "", copyEnabled: false })
    signal run()
    signal openDictation()

    readonly property string kind: root.preview.kind

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 8
        RowLayout {
            spacing: 10
            CommandTile { symbol: root.preview.symbol ?? ""; tileStyle: root.preview.tileStyle ?? "action" }
            Text {
                objectName: "previewTitle"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                elide: Text.ElideRight
                text: root.preview.title
                font: Theme.font(17, Font.DemiBold)
                color: Theme.text
            }
        }
        MetaLine {
            visible: root.preview.meta.length > 0
            parts: root.preview.meta
        }
    }
    HighlightText {
        objectName: "previewBody"
        Layout.fillWidth: true
        Layout.preferredHeight: implicitHeight
        text: root.preview.body
        runs: root.preview.bodyRuns ?? []
        wrap: true
        lineSpacing: root.kind === "action" ? 3 : 5
        font: Theme.font(root.kind === "action" ? 12.5 : 14)
        color: root.kind === "action" || root.preview.bodyMuted ? Theme.secondary : Theme.text
    }

    buttons: [
        VeltoButton {
            objectName: "runButton"
            text: root.kind === "dictation" ? "Copy" : root.kind === "setting" ? "Change" : root.preview.verb
            enabled: root.kind !== "dictation" || root.preview.copyEnabled
            size: ButtonLook.Small
            variant: ButtonLook.Primary
            onClicked: root.run()
        },
        VeltoButton {
            visible: root.kind === "dictation"
            text: "Open in Dictation"
            size: ButtonLook.Small
            variant: ButtonLook.Secondary
            onClicked: root.openDictation()
        },
        Cap {
            visible: root.kind === "action" && (root.preview.keycap ?? "") !== ""
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            text: root.preview.keycap ?? ""
            capHeight: 20
            textSize: 11
        }
    ]
}
