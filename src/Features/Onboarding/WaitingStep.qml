import QtQuick
import Velto.Onboarding

// Waiting for the browser: the texts follow the page it was sent to.
Item {
    id: root
    property SignInStepsModel steps: null
    /// When no browser opened the page: why, and its address to copy.
    property string line: ""
    property string error: ""
    property string signInAddress: ""
    property bool addressCopied: false
    signal copyAddress()
    readonly property var texts: steps ? steps.waiting : ({})

    objectName: "waitingStep"
    WaitingContent {
        anchors.fill: parent
        title: root.texts.title || ""
        subtitle: root.texts.subtitle || ""
        line: root.signInAddress !== "" ? root.line : ""
        address: root.signInAddress
        addressCopied: root.addressCopied
        error: root.error
        onCopyAddress: root.copyAddress()
        onReopen: if (root.steps) root.steps.reopen()
        onCancel: if (root.steps) root.steps.cancel()
    }
}
