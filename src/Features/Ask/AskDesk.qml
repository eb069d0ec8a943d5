pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Velto.Design
import Velto.Shell

// The evidence desk: what one answer rests on, under Sources, Tasks and
// People. Every list and count comes from the desk model.
Rectangle {
    id: root
    /// The desk (AskDeskModel).
    property var desk: null
    objectName: "AskDesk"

    implicitWidth: 320
    implicitHeight: 600
    color: "transparent"

    readonly property string list: desk ? desk.list : "sources"

    // Brings the card "source-<n>" to the middle with a critically damped
    // spring (0.25 s).
    Connections {
        target: root.desk
        function onCentre(number) { root.centre(number) }
    }
    function centre(number) {
        const card = cardNamed(sourcesColumn, "source-" + number)
        if (!card)
            return
        const inContent = card.mapToItem(scroller.contentItem, 0, 0).y
        const target = inContent + card.height / 2 - scroller.height / 2
        const bottom = Math.max(0, scroller.contentHeight - scroller.height)
        centring.stop()
        centring.to = Math.max(0, Math.min(bottom, target))
        centring.start()
    }
    function cardNamed(item, name) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child.objectName === name)
                return child
        }
        return null
    }

    Item {
        id: header
        width: parent.width
        height: 56
        Tabs {
            objectName: "deskTabs"
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            options: root.desk ? root.desk.tabs : []
            selection: root.desk ? root.desk.tab : ""
            counts: root.desk ? root.desk.counts : ({})
            onPicked: option => root.desk.tab = option
        }
        VeltoButton {
            objectName: "hideDesk"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            symbol: "sidebar.right"
            symbolSize: 12
            iconOnly: true
            variant: ButtonLook.Ghost
            size: ButtonLook.Small
            ToolTip.text: "Hide evidence (Alt+S)"
            ToolTip.visible: hovered
            ToolTip.delay: 500
            onClicked: root.desk.collapse()
        }
    }
    Hairline {
        id: rule
        anchors.top: header.bottom
        width: parent.width
    }

    Flickable {
        id: scroller
        objectName: "deskScroll"
        anchors.top: rule.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        contentWidth: width
        contentHeight: content.height + 28
        boundsBehavior: Flickable.StopAtBounds
        NumberAnimation {
            id: centring
            target: scroller
            property: "contentY"
            duration: Theme.centreSpringMs
            easing: Theme.centreSpring
        }

        Column {
            id: content
            x: 14
            y: 14
            width: scroller.width - 28
            spacing: 10

            // ---- Sources
            GroupLabel {
                visible: root.list === "sources" && root.desk !== null && root.desk.sources.count > 0
                text: "Cited in this answer"
            }
            Column {
                id: sourcesColumn
                visible: root.list === "sources" && root.desk !== null && root.desk.sources.count > 0
                width: parent.width
                spacing: 10
                Repeater {
                    model: root.desk ? root.desk.sources : null
                    SourceCard {
                        id: source
                        required property var model
                        look: source.model.look ?? ({})
                        objectName: look.scrollId
                        width: sourcesColumn.width
                        lit: look.index >= 0 && root.desk.focus === look.index
                        onHoveredChanged: hovered ? root.desk.enter(look.index) : root.desk.leave(look.index)
                        onClicked: root.desk.openNote(look.noteId, look.moment)
                    }
                }
            }
            GroupLabel {
                visible: root.list === "sources" && root.desk !== null && root.desk.links.count > 0
                topPadding: root.desk && root.desk.sources.count > 0 ? 8 : 0
                text: "From your Google account"
            }
            Column {
                visible: root.list === "sources" && root.desk !== null && root.desk.links.count > 0
                width: parent.width
                spacing: 10
                Repeater {
                    model: root.desk ? root.desk.links : null
                    LinkCard {
                        id: link
                        required property var model
                        look: link.model.look ?? ({})
                        width: content.width
                        onClicked: root.desk.openLink(link.model.index)
                    }
                }
            }
            Repeater {
                model: root.list === "sources" && root.desk && root.desk.placeholders ? 2 : 0
                DeskPlaceholder { width: content.width }
            }

            // ---- Tasks
            GroupLabel {
                visible: root.list === "tasks" && root.desk !== null && root.desk.actions.count > 0
                text: "Proposed by this answer"
            }
            Column {
                visible: root.list === "tasks" && root.desk !== null && root.desk.actions.count > 0
                width: parent.width
                spacing: 10
                Repeater {
                    model: root.desk ? root.desk.actions : null
                    ActionCard {
                        id: action
                        required property var model
                        look: action.model.look ?? ({})
                        width: content.width
                        onConfirm: root.desk.confirm(look.id)
                        onDismiss: root.desk.dismiss(look.id)
                        onOpenLink: root.desk.openActionLink(look.id)
                    }
                }
            }
            GroupLabel {
                visible: root.list === "tasks" && root.desk !== null && root.desk.tasks.count > 0
                topPadding: root.desk && root.desk.actions.count > 0 ? 8 : 0
                text: "Open tasks"
            }
            Rectangle {
                objectName: "taskBox"
                visible: root.list === "tasks" && root.desk !== null && root.desk.tasks.count > 0
                width: parent.width
                height: taskColumn.height
                radius: 12
                color: Theme.fill
                border.width: 1
                border.color: Theme.hairline
                Column {
                    id: taskColumn
                    width: parent.width
                    Repeater {
                        model: root.desk ? root.desk.tasks : null
                        Column {
                            required property var look
                            required property int index
                            width: taskColumn.width
                            Hairline { visible: parent.index > 0; width: parent.width }
                            TaskRow {
                                width: parent.width
                                look: parent.look
                                onToggle: root.desk.toggle(parent.index)
                                onOpen: root.desk.openTask(parent.index)
                            }
                        }
                    }
                }
            }
            VeltoButton {
                objectName: "tasksBoard"
                visible: root.list === "tasks" && root.desk !== null && root.desk.tasks.count > 0
                x: -10
                text: root.desk ? root.desk.boardTitle : ""
                variant: ButtonLook.Ghost
                size: ButtonLook.Small
                onClicked: root.desk.openBoard()
            }

            // ---- People
            GroupLabel {
                visible: root.list === "people" && root.desk !== null && root.desk.people.count > 0
                text: "In these meetings"
            }
            Column {
                visible: root.list === "people" && root.desk !== null && root.desk.people.count > 0
                width: parent.width
                spacing: 10
                Repeater {
                    model: root.desk ? root.desk.people : null
                    PersonCard {
                        id: person
                        required property var model
                        look: person.model.look ?? ({})
                        width: content.width
                        onOpen: (noteId, moment) => root.desk.openNote(noteId, moment)
                    }
                }
            }

            DeskEmpty {
                objectName: "deskEmpty"
                readonly property var row: root.desk ? root.desk.empty : ({})
                visible: row.title !== undefined
                width: parent.width
                symbol: row.symbol ?? ""
                title: row.title ?? ""
                line: row.line ?? ""
            }
        }
    }
}
