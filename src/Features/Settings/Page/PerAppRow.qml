import QtQuick
import QtQuick.Controls
import Velto.Design
import Velto.Dictation.SettingsPane

// One output rule: the app's icon (the globe for sites and apps without
// one), its name, its letters and style, and the button that removes it.
Item {
    id: root
    /// {id, name, letters, style, icon, tip, removeName}.
    property var rule: ({})
    property DictationPane pane: null

    width: parent ? parent.width : 0
    implicitHeight: Math.max(44, Math.max(letters.implicitHeight, 22) + 20)
    height: implicitHeight

    Item {
        id: icon
        x: 14
        width: 18
        height: 18
        anchors.verticalCenter: parent.verticalCenter
        Image {
            anchors.fill: parent
            visible: (root.rule.icon ?? "") !== ""
            source: root.rule.icon ?? ""
            sourceSize.width: 36
            sourceSize.height: 36
            smooth: true
            mipmap: true
        }
        SymbolImage {
            anchors.centerIn: parent
            visible: (root.rule.icon ?? "") === ""
            symbol: "globe"
            size: 12
            color: Theme.secondary
        }
    }
    Text {
        anchors.left: icon.right
        anchors.leftMargin: 10
        anchors.right: letters.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        text: root.rule.name ?? ""
        font: Theme.vtLabel
        color: Theme.text
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    Tabs {
        id: letters
        objectName: "ruleLetters"
        anchors.right: style.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        options: root.pane ? root.pane.letterOptions : []
        selection: root.rule.letters ?? ""
        onPicked: (option) => root.pane.pickLetters(root.rule.id, option)
    }
    Tabs {
        id: style
        objectName: "ruleStyle"
        anchors.right: remove.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        options: root.pane ? root.pane.styleOptions : []
        selection: root.rule.style ?? ""
        onPicked: (option) => root.pane.pickStyle(root.rule.id, option)
    }
    AbstractButton {
        id: remove
        objectName: "ruleRemove"
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 22
        height: 22
        hoverEnabled: true
        Accessible.name: root.rule.removeName ?? ""
        background: Rectangle {
            radius: 11
            color: Qt.rgba(1, 1, 1, remove.hovered ? 0.12 : 0.05)
        }
        contentItem: Item {
            SymbolImage {
                anchors.centerIn: parent
                symbol: "xmark"
                size: 9
                color: Theme.secondary
            }
        }
        ToolTip.text: root.rule.tip ?? ""
        ToolTip.visible: hovered
        ToolTip.delay: 500
        onClicked: root.pane.removeRule(root.rule.id)
    }
}
