pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Velto.Design

// A pill-shaped switch over a few named options, with optional counts.
// Bind `selection` to the page's value and set it in `onPicked`.
Item {
    id: root
    property var options: []
    property string selection: ""
    /// Option name -> count; a count of at least 1 shows after the name.
    property var counts: ({})
    signal picked(string option)

    readonly property int selectedIndex: options.indexOf(selection)
    // The pill only slides once the switch is laid out, not into its first place.
    property bool settled: false
    // The linter of this Qt reads Qt.callLater as a value.
    Component.onCompleted: Qt.callLater(() => settled = true) // qmllint disable type
    readonly property Item selectedTab: selectedIndex >= 0 ? repeater.itemAt(selectedIndex) : null

    implicitWidth: row.implicitWidth + 6
    implicitHeight: row.implicitHeight + 6

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.fill
    }

    // The selection pill slides and stretches to the picked option.
    Rectangle {
        id: pill
        visible: root.selectedTab !== null
        x: root.selectedTab ? row.x + root.selectedTab.x : 0
        y: row.y
        width: root.selectedTab ? root.selectedTab.width : 0
        height: row.height
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.12)
        Behavior on x {
            enabled: root.settled
            NumberAnimation { duration: Theme.tabsSpringMs; easing: Theme.tabsSpring }
        }
        Behavior on width {
            enabled: root.settled
            NumberAnimation { duration: Theme.tabsSpringMs; easing: Theme.tabsSpring }
        }
    }

    Row {
        id: row
        x: 3
        y: 3
        Repeater {
            id: repeater
            model: root.options
            // A tab button, so a screen reader hears a tab; it is not
            // checkable: the page's selection says which is picked.
            delegate: T.TabButton {
                id: tab
                checkable: false
                required property string modelData
                readonly property bool selected: modelData === root.selection
                readonly property string count: Looks.tabCountText(root.counts, modelData)
                implicitWidth: label.implicitWidth + 24
                implicitHeight: label.implicitHeight + 10
                // A screen reader reads a tab by its name, selected or not.
                Accessible.name: Looks.tabName(root.counts, modelData)
                Accessible.selected: tab.selected
                onClicked: root.picked(modelData)
                Keys.onReturnPressed: tab.clicked()
                Keys.onEnterPressed: tab.clicked()
                contentItem: Item {}
                FocusRing {
                    shown: tab.visualFocus
                    cornerRadius: height / 2
                }
                Row {
                    id: label
                    anchors.centerIn: parent
                    spacing: 5
                    Text {
                        textFormat: Text.PlainText
                        text: tab.modelData
                        font: Theme.font(12, Font.Medium)
                        color: tab.selected ? Theme.text : Theme.secondary
                        Behavior on color {
                            ColorAnimation { duration: Theme.tabsSpringMs; easing: Theme.tabsSpring }
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        visible: tab.count !== ""
                        text: tab.count
                        font: Theme.font(12, Font.Medium)
                        color: Theme.tertiary
                    }
                }
            }
        }
    }
}
