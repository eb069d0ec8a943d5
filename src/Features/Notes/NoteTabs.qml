pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Velto.Design
import Velto.Notes

// The note's two tabs, "AI Summary" (value "Notes") and "Transcript" with
// its count, over a hairline; one underline slides to the selected tab.
// A click reports the tab's value; the page writes it back to `selection`.
Item {
    id: root
    property string selection: "Notes"
    property int transcriptCount: 0
    signal selected(string value)

    readonly property var tabs: NoteRows.tabs(root.selection, root.transcriptCount)
    readonly property int selectedIndex: NoteRows.selectedTab(root.selection)
    // Reading the count makes this follow the tabs as they are built.
    readonly property Item selectedTab: repeater.count > 0 && selectedIndex >= 0 ? repeater.itemAt(selectedIndex) : null
    // The underline takes its first place without sliding there.
    property bool settled: false
    // The linter of this Qt reads Qt.callLater as a value.
    Component.onCompleted: Qt.callLater(() => root.settled = true) // qmllint disable type

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    Row {
        id: row
        spacing: 24
        Repeater {
            id: repeater
            model: 2
            delegate: Item {
                id: tab
                required property int index
                readonly property var info: root.tabs[tab.index]
                objectName: "noteTab"
                implicitWidth: labelRow.implicitWidth
                implicitHeight: labelRow.implicitHeight + 10
                readonly property string help: tab.info.help
                Accessible.role: Accessible.PageTab
                Accessible.name: tab.info.spoken
                Accessible.selected: tab.info.selected
                Accessible.onPressAction: root.selected(tab.info.value)

                Row {
                    id: labelRow
                    spacing: 6
                    Text {
                        objectName: "tabLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: tab.info.label
                        color: tab.info.textColor
                        font: Theme.font(13, Font.Medium)
                    }
                    Text {
                        objectName: "tabCount"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: tab.info.count !== ""
                        textFormat: Text.PlainText
                        text: tab.info.count
                        color: Theme.tertiary
                        font: Theme.font(11.5, Font.Medium)
                    }
                }
                HoverHandler { id: tabHover }
                TapHandler { onTapped: root.selected(tab.info.value) }
                ToolTip.text: tab.help
                ToolTip.visible: tabHover.hovered
                ToolTip.delay: 500
            }
        }
    }
    Hairline {
        anchors.bottom: parent.bottom
        width: root.width
    }
    // One underline for both tabs: it moves and stretches with the spring.
    Rectangle {
        objectName: "underline"
        visible: root.selectedTab !== null
        x: root.selectedTab ? root.selectedTab.x : 0
        width: root.selectedTab ? root.selectedTab.width : 0
        y: root.height - height
        height: 2
        radius: 1
        color: Theme.primary
        Behavior on x {
            enabled: root.settled
            NumberAnimation { duration: Theme.tabsSpringMs; easing: Theme.tabsSpring }
        }
        Behavior on width {
            enabled: root.settled
            NumberAnimation { duration: Theme.tabsSpringMs; easing: Theme.tabsSpring }
        }
    }
}
