import QtQuick
import QtQuick.Controls.Basic
import Velto.Design
import Velto.Notes

// One turn of the transcript, the delegate of the transcript's list. The
// row is the widened box: its background reaches 10 into the margins on
// both sides, so the host makes it 20 wider than the column it lines up
// with. The words are plain text; highlights come as escaped rich text.
Item {
    id: root
    property string name: ""
    property bool isYou: false
    property string words: ""
    property bool hasStart: false
    property real startMs: 0
    property string startText: ""
    property bool now: false
    /// Rich text with the find marks (escaped words), or empty for none.
    property string marked: ""
    property string tip: ""
    readonly property bool hovering: hover.hovered
    signal play(real ms)

    implicitWidth: 500
    implicitHeight: content.implicitHeight + 16

    Rectangle {
        id: background
        anchors.fill: parent
        radius: 10
        color: root.now ? Theme.alpha(Theme.primary, 0.10)
                        : root.hovering ? Qt.rgba(1, 1, 1, 0.04) : "transparent"
        Behavior on color { ColorAnimation { duration: 150; easing: Theme.easeOut } }
    }
    Rectangle {
        objectName: "currentBar"
        y: 10
        width: 2
        height: Math.max(0, root.height - 20)
        radius: 1
        color: Theme.primary
        opacity: root.now ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 150; easing: Theme.easeOut } }
    }
    Row {
        id: content
        x: 10
        y: 8
        width: Math.max(0, root.width - 20)
        spacing: 12
        SpeakerAvatar {
            id: avatar
            name: root.name
            isYou: root.isYou
            size: 24
        }
        Column {
            width: Math.max(0, content.width - avatar.width - content.spacing)
            spacing: 3
            Row {
                spacing: 8
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: root.name
                    color: root.isYou ? Theme.text : Theme.secondary
                    font: Theme.font(12, Font.Medium)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.hasStart
                    textFormat: Text.PlainText
                    text: root.startText
                    color: root.now || root.hovering ? Theme.lighten(Theme.primary, 0.35) : Theme.tertiary
                    font: Theme.font(11, Font.Medium, true)
                }
            }
            Text {
                id: wordsText
                objectName: "turnWords"
                width: parent.width
                wrapMode: Text.Wrap
                // The marked words come escaped; the plain words may hold
                // markup and must never be read as rich text, or a picture
                // named in them would be fetched. Two bindings update in no
                // set order, so the format and the text change together
                // here: to marks, the text first; to plain, the format first.
                textFormat: Text.PlainText
                function show() {
                    if (root.marked.length > 0) {
                        text = root.marked
                        textFormat = Text.RichText
                    } else {
                        textFormat = Text.PlainText
                        text = root.words
                    }
                }
                Component.onCompleted: show()
                Connections {
                    target: root
                    function onMarkedChanged() { wordsText.show() }
                    function onWordsChanged() { wordsText.show() }
                }
                color: Theme.alpha(Theme.text, 0.92)
                font: Theme.font(13.5)
                // 4 more than the font's own spacing between lines. A fixed
                // line height would put rich text's extra space above each
                // line (and leave it out of the item's height), so a turn
                // with find marks would sit lower than a plain one: the
                // proportional form puts it below in both formats, and the
                // height is the laid-out text's in both.
                lineHeightMode: Text.ProportionalHeight
                lineHeight: Math.ceil(fontMetrics.lineSpacing + 4) / fontMetrics.height
                height: Math.ceil(contentHeight)
                FontMetrics { id: fontMetrics; font: Theme.font(13.5) }
            }
        }
    }
    HoverHandler { id: hover }
    TapHandler { onTapped: if (root.hasStart) root.play(root.startMs) }
    ToolTip.text: root.tip
    ToolTip.visible: root.hovering && root.tip.length > 0
    ToolTip.delay: 500
}
