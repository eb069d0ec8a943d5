pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Velto.Design
import Velto.Update

// The update welcome in the page area: the offer of a newer Velto, its
// installation step by step, or why it failed. All it shows comes from the
// model; all it does is a call on it.
Item {
    id: root
    objectName: "UpdateWelcome"

    property UpdateWelcomeModel model: null
    readonly property bool ready: model !== null
    readonly property int content: ready ? model.content : UpdateWelcomeModel.Offer

    // The glow behind the mark: never takes clicks, never moves.
    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 240
        height: 170
        enabled: false

        Shape {
            anchors.fill: parent
            ShapePath {
                strokeWidth: -1
                fillGradient: RadialGradient {
                    centerX: 120
                    centerY: 0
                    centerRadius: 150
                    focalX: 120
                    focalY: 0
                    GradientStop { position: 0; color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.22) }
                    GradientStop { position: 1; color: "transparent" }
                }
                startX: 0; startY: 0
                PathLine { x: 240; y: 0 }
                PathLine { x: 240; y: 170 }
                PathLine { x: 0; y: 170 }
                PathLine { x: 0; y: 0 }
            }
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 1
            height: 116
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.primary }
                GradientStop { position: 1; color: "transparent" }
            }
        }
    }

    Column {
        id: stack
        anchors.centerIn: parent
        width: Math.min(parent.width - 88, 520)
        spacing: 18

        VeltoMark {
            objectName: "welcomeMark"
            anchors.horizontalCenter: parent.horizontalCenter
            size: 58
            color: Theme.text
            spinning: root.ready && root.model.installing
        }
        Text {
            textFormat: Text.PlainText
            objectName: "welcomeHeading"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.ready ? root.model.heading : ""
            color: Theme.primary
            font.pixelSize: 11
            font.weight: Font.DemiBold
            font.family: "monospace"
            font.letterSpacing: 0.6
        }
        Text {
            textFormat: Text.PlainText
            objectName: "welcomeTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.ready ? root.model.title : ""
            color: Theme.text
            font.pixelSize: 30
            font.bold: true
        }

        // The offer.
        Text {
            textFormat: Text.PlainText
            objectName: "welcomeLede"
            visible: root.content === UpdateWelcomeModel.Offer
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, 440)
            text: root.ready ? root.model.lede : ""
            color: Theme.secondary
            font.pointSize: 13.5 * 0.75 // points at 96 dpi
            horizontalAlignment: Text.AlignHCenter
            lineHeight: 1.15
            wrapMode: Text.Wrap
        }
        Bullets {
            objectName: "welcomeNotes"
            visible: root.content === UpdateWelcomeModel.Offer && root.ready && root.model.notes.length > 0
            anchors.horizontalCenter: parent.horizontalCenter
            width: 440
            spacing: 10
            items: root.ready ? root.model.notes : []
        }
        Row {
            visible: root.content === UpdateWelcomeModel.Offer
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10
            VeltoButton {
                objectName: "welcomeNotNow"
                visible: root.ready && root.model.showsNotNow
                text: "Not now"
                variant: ButtonLook.Ghost
                size: ButtonLook.Medium
                onClicked: root.model.notNow()
            }
            VeltoButton {
                objectName: "welcomeUpdate"
                visible: root.ready && root.model.installsItself
                text: "Update"
                variant: ButtonLook.Primary
                size: ButtonLook.Medium
                enabled: root.ready && root.model.canUpdate
                onClicked: root.model.update()
            }
            VeltoButton {
                objectName: "welcomeCopyLink"
                visible: root.ready && !root.model.installsItself
                text: root.ready && root.model.linkCopied ? "Copied" : "Copy link"
                variant: ButtonLook.Secondary
                size: ButtonLook.Medium
                onClicked: root.model.copyLink()
            }
            VeltoButton {
                objectName: "welcomeDownloadPage"
                visible: root.ready && !root.model.installsItself
                text: "Open download page"
                variant: ButtonLook.Primary
                size: ButtonLook.Medium
                onClicked: root.model.openDownloadPage()
            }
        }
        // A copy that can't install itself: where to get the new version.
        Text {
            textFormat: Text.PlainText
            objectName: "welcomeDownloadLink"
            visible: root.content === UpdateWelcomeModel.Offer && root.ready && !root.model.installsItself
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.ready ? root.model.downloadPage : ""
            color: Theme.primary
            font.underline: true
            Accessible.role: Accessible.Link
            Accessible.name: text
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.model.openDownloadPage()
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "welcomePageNote"
            visible: root.ready && root.model.pageNote.length > 0
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.ready ? root.model.pageNote : ""
            color: Theme.secondary
            font.pointSize: 13.5 * 0.75 // points at 96 dpi
        }
        Text {
            textFormat: Text.PlainText
            objectName: "welcomeFootnote"
            visible: root.content === UpdateWelcomeModel.Offer
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.ready ? root.model.footnote : ""
            color: Theme.tertiary
            font: Theme.vtMono
        }

        // The installation.
        Column {
            objectName: "welcomeInstalling"
            visible: root.content === UpdateWelcomeModel.Installing
            anchors.horizontalCenter: parent.horizontalCenter
            width: 440
            spacing: 14

            ProgressBar {
                objectName: "welcomeProgress"
                width: parent.width
                from: 0
                to: 1
                value: root.ready ? root.model.progress : 0
                background: Rectangle {
                    implicitHeight: 4
                    radius: 2
                    color: Theme.fill
                }
                contentItem: Item {
                    implicitHeight: 4
                    Rectangle {
                        width: parent.width * (root.ready ? root.model.progress : 0)
                        height: parent.height
                        radius: 2
                        color: Theme.primary
                    }
                }
            }
            Column {
                spacing: 7
                Repeater {
                    model: root.ready ? root.model.steps : null
                    delegate: UpdateStepLine {
                        required label
                        required stepState
                    }
                }
            }
            Text {
                textFormat: Text.PlainText
                text: "Do not quit Velto. It restarts on its own."
                color: Theme.tertiary
                font: Theme.vtCaption
            }
        }

        // The problem.
        Column {
            objectName: "welcomeProblem"
            visible: root.content === UpdateWelcomeModel.Problem
            anchors.horizontalCenter: parent.horizontalCenter
            width: 440
            spacing: 14

            Text {
                textFormat: Text.PlainText
                objectName: "welcomeSentence"
                width: parent.width
                text: root.ready ? root.model.sentence : ""
                color: Theme.secondary
                font: Theme.vtBody
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.ready ? root.model.untouched : ""
                color: Theme.tertiary
                font: Theme.vtMono
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10
                VeltoButton {
                    objectName: "welcomeProblemNotNow"
                    text: "Not now"
                    variant: ButtonLook.Ghost
                    size: ButtonLook.Medium
                    onClicked: root.model.leaveProblem()
                }
                VeltoButton {
                    objectName: "welcomeTryAgain"
                    text: "Try again"
                    variant: ButtonLook.Secondary
                    size: ButtonLook.Medium
                    onClicked: root.model.tryAgain()
                }
            }
        }
    }

    // Closing keeps the version waiting in Settings.
    VeltoButton {
        objectName: "welcomeClose"
        visible: root.ready && root.model.closable
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 14
        variant: ButtonLook.Ghost
        size: ButtonLook.Small
        iconOnly: true
        symbol: "xmark"
        symbolSize: 9
        Accessible.name: root.ready ? root.model.closeTip : ""
        ToolTip.visible: hovered
        ToolTip.delay: 500
        ToolTip.text: root.ready ? root.model.closeTip : ""
        onClicked: root.model.close()
    }
}
