import QtQuick
import QtQuick.Templates as T
import Velto.Design

// One answer of a question: its symbol, its label, and a check mark once lit.
T.Button {
    id: root
    property string label
    property string symbol
    property bool lit: false
    /// The pointer is over the tile (view state).
    property bool hovering: hovered
    signal tap()

    implicitWidth: 232
    implicitHeight: 46
    leftPadding: 14
    rightPadding: 14
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Accessible.name: root.label
    Accessible.role: Accessible.Button
    Accessible.checkable: true
    Accessible.checked: lit
    onClicked: tap()

    background: Rectangle {
        radius: 12
        color: root.lit ? Theme.alpha(Theme.primary, 0.28)
                        : Qt.rgba(1, 1, 1, root.hovering ? 0.08 : 0.05)
        border.width: root.lit ? 1.5 : 1
        border.color: root.lit ? Theme.alpha(Theme.primary, 0.9) : Theme.hairline
        Behavior on color { enabled: !Theme.reduceMotion; ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }
    }
    // Always shown, so building it at once (its ids make it so) costs nothing.
    contentItem: Item { // qmllint disable deferred-property-id
        implicitHeight: 20
        Item {
            id: glyph
            width: 18
            height: parent.height
            SymbolImage {
                anchors.centerIn: parent
                symbol: root.symbol
                size: 13
                color: root.lit ? Theme.text : Theme.secondary
            }
        }
        Text {
            objectName: "tileLabel"
            anchors.left: glyph.right
            anchors.leftMargin: 11
            anchors.verticalCenter: parent.verticalCenter
            // The check's room is kept only while it shows; a label that
            // needs two lines splits evenly, never leaving a word alone.
            readonly property real room: parent.width - glyph.width - 11 - (root.lit ? check.width + 8 : 0)
            width: Looks.balancedWidth(text, font, room)
            textFormat: Text.PlainText
            text: root.label
            font: Theme.vtLabel
            color: Theme.text
            // Every tile in the one size: a long answer takes a second line
            // rather than a smaller font.
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
            maximumLineCount: 2
            lineHeight: 0.95
        }
        SymbolImage {
            id: check
            objectName: "tileCheck"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            symbol: "checkmark"
            size: 10
            color: Theme.text
            visible: root.lit
            // Comes in from nearly nothing while fading in.
            scale: root.lit ? 1 : 0.1
            opacity: root.lit ? 1 : 0
            Behavior on scale { enabled: !Theme.reduceMotion; NumberAnimation { duration: 180; easing.type: Easing.OutBack } }
            Behavior on opacity { enabled: !Theme.reduceMotion; NumberAnimation { duration: 180 } }
        }
    }

    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    FocusRing {
        shown: root.visualFocus
        cornerRadius: 12
    }
}
