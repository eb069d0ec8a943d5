pragma ComponentBehavior: Bound
import QtQuick
import Velto.Design

// A figure whose changed characters roll in from below (counting up),
// while unchanged ones stay put.
Row {
    id: root
    property string text: ""
    property font font: Theme.font(24, Font.Bold)
    property color color: Theme.text

    // Read as the whole figure, not character by character.
    Accessible.role: Accessible.StaticText
    Accessible.name: root.text

    ListModel { id: chars }

    function sync() {
        const s = root.text
        for (let i = 0; i < s.length; ++i) {
            if (i < chars.count) {
                if (chars.get(i).ch !== s[i])
                    chars.setProperty(i, "ch", s[i])
            } else {
                chars.append({ ch: s[i] })
            }
        }
        if (chars.count > s.length)
            chars.remove(s.length, chars.count - s.length)
    }
    onTextChanged: sync()
    Component.onCompleted: sync()

    Repeater {
        model: chars
        delegate: Item {
            id: slot
            required property string ch
            property bool ready: false
            clip: true
            implicitWidth: current.implicitWidth
            implicitHeight: current.implicitHeight

            Text { id: leaving; font: root.font; color: root.color; y: -slot.height; text: ""; Accessible.ignored: true }
            Text {
                id: current
                textFormat: Text.PlainText
                font: root.font
                color: root.color
                text: slot.ch
                Accessible.ignored: true
            }

            onChChanged: {
                if (!ready)
                    return
                leaving.text = current.text
                current.text = ch
                roll.restart()
            }
            Component.onCompleted: ready = true

            ParallelAnimation {
                id: roll
                NumberAnimation { target: current; property: "y"; from: slot.height; to: 0; duration: 350; easing.type: Easing.OutCubic }
                NumberAnimation { target: leaving; property: "y"; from: 0; to: -slot.height; duration: 350; easing.type: Easing.OutCubic }
            }
        }
    }
}
