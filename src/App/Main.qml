import QtQuick
import QtQuick.Window
import Velto.Design
import Velto.App
import Velto.Dictation.Keys

// The main window, "Velto", in the window manager's frame: the desktop moves,
// resizes and tiles it by its own rules. The legacy look keeps its own size
// rule.
Window {
    id: window
    /// The root object (AppModel), given by the app.
    required property AppModel app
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
    flags: Qt.Window
    width: legacy ? 0 : 1200
    height: legacy ? 0 : 800
    minimumWidth: 900
    minimumHeight: 640
    // Opaque under the frame: nothing of the desktop shows through the page.
    color: Qt.rgba(14 / 255, 14 / 255, 18 / 255, 1)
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

        RootView {
            anchors.fill: parent
            app: window.app
        }

        // Velto's own word before and while the desktop asks to lend it the
        // keyboard; it stays as long as that holds.
        NoticeLine {
            objectName: "typingConsentLine"
            readonly property TypingConsent consent: window.app ? window.app.typingConsent : null
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 32
            line: consent && consent.line !== "" ? consent.line : null
        }

        // What the pages say, for a screen reader.
        ReadableTexts { root: content }

        QuitQuestionCard {
            anchors.fill: parent
            question: window.app ? window.app.quitQuestion : null
        }

        Shortcut {
            sequence: window.quitKeys
            enabled: window.quitKeys !== ""
            onActivated: window.quitRequested()
        }
    }
}
