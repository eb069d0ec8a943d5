import QtQuick
import Velto.Design
import Velto.App

// What the window shows: a spinner while a known computer restores its
// session (why it can't yet, while the check is retried), the first-run
// flow, or the shell for the signed-in user.
Item {
    id: root
    required property AppModel app

    // The root's own; none only where a view is loaded on its own.
    readonly property RootViewModel model: app ? app.rootView : null

    Spinner {
        anchors.centerIn: parent
        visible: !!root.model && root.model.spins
        size: 22
        color: Theme.secondary
    }
    Column {
        anchors.centerIn: parent
        width: Math.min(420, root.width - 64)
        visible: !!root.model && root.model.progressLine !== ""
        spacing: 14
        VeltoMark { anchors.horizontalCenter: parent.horizontalCenter; size: 32; color: Theme.secondary }
        Text {
            textFormat: Text.PlainText
            objectName: "progressLine"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.model ? root.model.progressLine : ""
            font: Theme.vtBody
            color: Theme.secondary
        }
    }

    // The first-run flow and the shell load from their files when first
    // shown, not with this view: a launch's first frame (the spinner while
    // the session is checked) then waits for none of their views, which
    // are most of the app's. Each takes typed required properties it reads
    // the rest from.
    function follow() {
        show(onboarding, !!root.model && root.model.showsOnboarding, "RootFirstRun.qml", { rootModel: root.model })
        show(shell, !!root.model && root.model.showsShell, "AppShell.qml", { shell: root.app ? root.app.shell : null, rootModel: root.model })
    }
    // Made with its inputs in place, so it never starts without them.
    function show(loader, shown, url, properties) {
        if (!shown)
            loader.source = ""
        else if (loader.source.toString() === "")
            loader.setSource(url, properties)
    }
    Component.onCompleted: follow()
    Connections {
        target: root.model
        function onShownChanged() { root.follow() }
    }

    Loader {
        id: onboarding
        objectName: "onboardingLoader"
        anchors.fill: parent
    }

    Loader {
        id: shell
        objectName: "shellLoader"
        anchors.fill: parent
    }

    // An update opened before anyone is signed in shows over the first run.
    Rectangle {
        objectName: "updateOverFirstRun"
        anchors.fill: parent
        visible: !!root.model && root.model.showsUpdate
        color: Qt.rgba(14 / 255, 14 / 255, 18 / 255, 1) // the window's own
        // Clicks stop here rather than reach the first run beneath.
        MouseArea { anchors.fill: parent }
        Loader {
            id: update
            anchors.fill: parent
            active: !!root.model && root.model.showsUpdate
            Component.onCompleted: setSource("ShellUpdateWelcome.qml", { shellModel: root.app ? root.app.shell : null })
        }
    }
}
