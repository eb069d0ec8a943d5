import QtQuick
import QtQuick.Window
import Velto.Design
import Velto.App

// The main window, "Velto": no title bar, moved by its background, the
// root view inside. The legacy look keeps its own size rule.
Window {
    id: window
    /// The root object (AppModel), given by the app.
    property var app: null
    /// The legacy variant: no default size; a small window is enlarged once.
    property bool legacy: false
    /// The keys that quit, as the tray menu shows them; set by the app.
    property string quitKeys: ""
    /// The quit keys were pressed: the app quits as its tray's Quit does.
    signal quitRequested()
    /// No part of the window can be seen; thinking orbs stop meanwhile.
    readonly property bool orbsPaused: !visible || visibility === Window.Minimized || visibility === Window.Hidden

    objectName: "main"
    title: "Velto"
    flags: Qt.Window | Qt.FramelessWindowHint
    width: legacy ? 0 : 1200
    height: legacy ? 0 : 800
    minimumWidth: 900
    minimumHeight: 640
    color: legacy ? Qt.rgba(14 / 255, 14 / 255, 18 / 255, 1) : "transparent"
    // Tooltips on the dark look, not the desktop's light default.
    palette.toolTipBase: Theme.dialogFill
    palette.toolTipText: Theme.text

    Component.onCompleted: {
        if (legacy && (width < 1000 || height < 700)) {
            width = 1200
            height = 800
            x = Screen.virtualX + (Screen.width - width) / 2
            y = Screen.virtualY + (Screen.height - height) / 2
        }
    }

    Item {
        id: content
        anchors.fill: parent
        focus: true

        WindowBackdrop { anchors.fill: parent }
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(14 / 255, 14 / 255, 18 / 255, 1)
            opacity: 0.58
        }

        // Behind everything: a press on the bare background moves the window.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton
            onPressed: window.startSystemMove()
            onDoubleClicked: window.visibility === Window.Maximized ? window.showNormal() : window.showMaximized()
        }

        RootView {
            anchors.fill: parent
            app: window.app
        }

        // Inside the sidebar's top corner, above its brand; closer together
        // over the narrow collapsed sidebar, so all three stay on it.
        WindowControls {
            objectName: "windowControls"
            compact: window.app ? window.app.settings.sidebarCollapsed : false
            x: compact ? 18 : 26
            y: 24
            onCloseRequested: window.close()
            onMinimizeRequested: window.showMinimized()
            onZoomRequested: window.visibility === Window.Maximized ? window.showNormal() : window.showMaximized()
        }

        Shortcut {
            sequence: window.quitKeys
            enabled: window.quitKeys !== ""
            onActivated: window.quitRequested()
        }

        // Edges that resize the window, which has no frame of its own.
        Repeater {
            model: [
                { edges: Qt.LeftEdge, x: 0, y: 6, w: 4, h: -12, cursor: Qt.SizeHorCursor },
                { edges: Qt.RightEdge, x: -4, y: 6, w: 4, h: -12, cursor: Qt.SizeHorCursor },
                { edges: Qt.TopEdge, x: 6, y: 0, w: -12, h: 4, cursor: Qt.SizeVerCursor },
                { edges: Qt.BottomEdge, x: 6, y: -4, w: -12, h: 4, cursor: Qt.SizeVerCursor },
                { edges: Qt.BottomEdge | Qt.RightEdge, x: -8, y: -8, w: 8, h: 8, cursor: Qt.SizeFDiagCursor }
            ]
            MouseArea {
                required property var modelData
                x: modelData.x < 0 ? content.width + modelData.x : modelData.x
                y: modelData.y < 0 ? content.height + modelData.y : modelData.y
                width: modelData.w <= 0 ? content.width + modelData.w : modelData.w
                height: modelData.h <= 0 ? content.height + modelData.h : modelData.h
                cursorShape: modelData.cursor
                onPressed: window.startSystemResize(modelData.edges)
            }
        }
    }
}
