pragma ComponentBehavior: Bound
import QtQuick
import Velto.Design
import Velto.Shell
import Velto.ThinkingOrbs
import Velto.Dictation.Page

// The history section: "History" with "Delete all" (or "Sample data"), how
// long words stay, the last delete's failure, then the days with their rows
// and "Show more", the empty block or the fetching row. What shows is the
// section model's.
Column {
    id: root
    property DictationHistorySection section: null
    objectName: "dictationHistory"
    spacing: 8

    Item {
        width: root.width
        height: Math.max(title.implicitHeight, deleteAll.visible ? deleteAll.implicitHeight : 0)
        Text {
            id: title
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: "History"
            font: Theme.vtHeading
            color: Theme.text
        }
        Text {
            objectName: "historyCaption"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: text !== ""
            textFormat: Text.PlainText
            text: root.section ? root.section.caption : ""
            font: Theme.vtCaption
            color: Theme.tertiary
        }
        VeltoButton {
            id: deleteAll
            objectName: "historyDeleteAll"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: root.section ? root.section.deleteAllShown : false
            enabled: root.section ? root.section.deleteAllEnabled : false
            variant: ButtonLook.Secondary
            size: ButtonLook.Small
            text: "Delete all"
            onClicked: if (root.section) root.section.askDeleteAll()
        }
    }
    Text {
        width: root.width
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
        text: root.section ? root.section.retention : ""
        font: Theme.vtCaption
        color: Theme.tertiary
    }
    Text {
        objectName: "historyDeleteError"
        width: root.width
        visible: text !== ""
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
        text: root.section ? root.section.deleteError : ""
        font: Theme.vtCaption
        color: Theme.secondary
    }

    // The days and their rows.
    Column {
        objectName: "historyList"
        width: root.width
        visible: root.section ? root.section.content === "list" : false
        topPadding: 8
        Repeater {
            model: root.section ? root.section.rows : null
            delegate: Column {
                id: entry
                required property string entryKey
                required property bool isDay
                required property string dayLabel
                required property real dayTop
                required property string sessionId
                required property string clock
                required property string dictated
                required property bool textKept
                required property string notKept
                required property string meta
                required property bool canDelete
                objectName: entryKey
                width: root.width
                Item {
                    visible: entry.isDay
                    width: parent.width
                    height: entry.dayTop + label.implicitHeight + 4
                    GroupLabel {
                        id: label
                        y: entry.dayTop
                        width: parent.width
                        text: entry.dayLabel
                    }
                }
                DictationHistoryRow {
                    visible: !entry.isDay
                    width: parent.width
                    clock: entry.clock
                    dictated: entry.dictated
                    textKept: entry.textKept
                    notKept: entry.notKept
                    meta: entry.meta
                    canDelete: entry.canDelete
                    onCopy: if (root.section) root.section.copyRow(entry.sessionId)
                    onRemove: if (root.section) root.section.deleteRow(entry.sessionId)
                }
                Hairline {
                    visible: !entry.isDay
                    width: parent.width
                }
            }
        }
        Item {
            visible: root.section ? root.section.showMoreShown : false
            width: parent.width
            height: more.implicitHeight + 12
            VeltoButton {
                id: more
                objectName: "historyShowMore"
                y: 12
                variant: ButtonLook.Secondary
                size: ButtonLook.Small
                text: "Show more"
                onClicked: if (root.section) root.section.showMore()
            }
        }
    }

    Column {
        objectName: "historyEmpty"
        width: root.width
        visible: root.section ? root.section.content === "empty" : false
        topPadding: 8
        spacing: 4
        Text {
            textFormat: Text.PlainText
            text: root.section ? root.section.emptyTitle : ""
            font: Theme.vtHeading
            color: Theme.text
        }
        Text {
            width: parent.width
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: root.section ? root.section.emptyDetail : ""
            font: Theme.vtBody
            color: Theme.secondary
        }
    }

    Row {
        objectName: "historyFetching"
        visible: root.section ? root.section.content === "fetching" : false
        topPadding: 8
        spacing: 8
        ThinkingOrb {
            anchors.verticalCenter: parent.verticalCenter
            orbState: OrbCanvas.Working
            orbSize: OrbCanvas.Px20
            theme: OrbCanvas.Dark
            tint: Theme.primary
            speed: 1
            paused: !parent.visible
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: "Fetching"
            font: Theme.vtBody
            color: Theme.secondary
        }
    }
}
