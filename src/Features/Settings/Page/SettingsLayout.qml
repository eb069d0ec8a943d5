import QtQuick
import Velto.Design

// The settings frame: the "Settings" title and the rail on the left, the
// pane in a scrolling column on the right. The caller builds the pane.
Item {
    id: root
    /// The rail's rows (SettingsPageModel.sections).
    property QtObject sections: null
    property alias pane: paneHolder.sourceComponent
    readonly property Item paneItem: paneHolder.item as Item
    signal picked(string raw)

    Column {
        id: left
        x: 24
        y: 34
        width: 184 - 24
        spacing: 16
        Text {
            x: 10
            textFormat: Text.PlainText
            text: "Settings"
            font: Theme.font(22, Font.Bold)
            color: Theme.text
        }
        SettingsRail {
            objectName: "settingsRail"
            width: parent.width
            sections: root.sections
            onPicked: (raw) => root.picked(raw)
        }
    }

    Flickable {
        id: scroller
        objectName: "settingsScroller"
        x: 184
        width: root.width - 184
        height: root.height
        contentWidth: width
        contentHeight: paneHolder.height + 38 + 40
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Loader {
            id: paneHolder
            objectName: "settingsPane"
            x: 28
            y: 38
            width: Math.min(560, scroller.width - 56)
        }
    }
}
