import QtQuick
import QtQuick.Controls.Basic
import Velto.Design
import Velto.Notes

// The time marker at the trailing edge of a row: the moment as a clock,
// playing the recording from there when clicked. Shown while its row is
// hovered or is the one being heard; hidden, it keeps its size. Without a
// moment it takes no room.
Item {
    id: root
    /// Milliseconds, or undefined when the row has no moment.
    property var ms
    /// The row is under the pointer.
    property bool shown: false
    /// The row is the one being heard.
    property bool current: false
    signal play(int ms)

    readonly property bool hovering: hover.hovered
    readonly property var look: NoteRows.chip(root.ms, root.shown, root.current, root.hovering)
    readonly property string clockText: look.clock
    readonly property string help: look.help
    // Follows the row's hover with a short fade; a current chip shows at
    // once whatever the fade stands at.
    property real fade: look.fade
    Behavior on fade { NumberAnimation { duration: 120; easing: Theme.easeOut } }

    visible: look.room
    implicitWidth: look.room ? label.implicitWidth + 14 : 0
    implicitHeight: look.room ? 20 : 0
    opacity: look.pinned ? 1 : fade

    Rectangle {
        objectName: "chipFace"
        anchors.fill: parent
        radius: 6
        color: root.look.tint
    }
    Text {
        id: label
        objectName: "chipClock"
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: root.look.clock
        color: root.look.textColor
        font: Theme.font(11, Font.Medium, true)
    }
    HoverHandler {
        id: hover
        enabled: root.look.room
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        enabled: root.look.room
        onTapped: root.play(root.ms)
    }
    ToolTip.text: root.look.help
    ToolTip.visible: root.hovering && root.look.help.length > 0
    ToolTip.delay: 500
}
