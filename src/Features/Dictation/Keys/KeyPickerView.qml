import QtQuick
import QtQuick.Controls
import Velto.Design
import Velto.Dictation.Keys

// The control where the user presses the key they want to dictate with.
Column {
    id: root

    // A key's stored name; "rightOption" is right Alt.
    property string keyName: "rightOption"
    property bool compact: false
    // Where the chosen key goes (AppModel.keyTarget); none writes nothing.
    property KeyPickerTarget target: null

    spacing: 8

    KeyPicker {
        id: picker
        target: root.target
    }

    GlassKey {
        keyName: root.keyName
        recording: picker.recording
        compact: root.compact

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: picker.recording ? picker.stop() : picker.start()
        }
    }

    Label {
        textFormat: Text.PlainText
        width: Math.max(implicitWidth, 200)
        visible: picker.recording && picker.hint !== ""
        text: picker.hint
        wrapMode: Text.WordWrap
        font: Theme.vtCaption
        color: Theme.secondary
    }
}
