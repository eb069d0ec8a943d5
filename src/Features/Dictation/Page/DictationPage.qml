import QtQuick
import QtQuick.Controls.Basic
import Velto.Design
import Velto.Shell
import Velto.Dictation.Page

// The two layouts reach the page's ids from the body Loader; Qt 6.4 refuses
// to load bound components through a Loader, so they stay unbound and the
// linter is told their outer ids resolve.
// qmllint disable unqualified

// Dictation at a glance: the header, the figures (or the load error), the
// year of squares, the key card, the last seven days, the apps and the
// dictionary words, and the history of dictations; side by side from 1140
// points wide, stacked below that (without the words card). The delete-all
// confirmation covers the whole page. What each part shows is the host's.
Item {
    id: root
    /// The page's model.
    property DictationPageHost host: null
    objectName: "DictationPage"
    clip: true

    onHostChanged: if (host) { host.width = scroll.width; host.appear() }
    Component.onCompleted: if (host) host.appear()
    Component.onDestruction: if (host) host.disappear()

    Flickable {
        id: scroll
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + 40 + 64
        boundsBehavior: Flickable.StopAtBounds
        onWidthChanged: if (root.host) root.host.width = width

        Column {
            id: column
            width: Math.max(0, Math.min(1180, scroll.width - 80))
            x: Math.max(40, (scroll.width - width) / 2)
            y: 40
            spacing: 32

            PageHeader {
                width: parent.width
                title: "Dictation"
                subtitle: root.host ? root.host.headline : ""
            }

            // The status slot: the load error, or the figures.
            Rectangle {
                objectName: "dictationBanner"
                visible: root.host ? root.host.bannerShown : false
                width: parent.width
                height: 52
                radius: 12
                color: Theme.fill
                border.width: 1
                border.color: Theme.hairline
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.right: retry.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: root.host ? root.host.bannerTitle : ""
                    font: Theme.font(13, Font.DemiBold)
                    color: Theme.text
                }
                VeltoButton {
                    id: retry
                    objectName: "dictationRetry"
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    variant: ButtonLook.Secondary
                    size: ButtonLook.Small
                    text: "Try again"
                    onClicked: if (root.host) root.host.retry()
                }
            }
            DictationNumbers {
                objectName: "dictationNumbers"
                visible: root.host ? !root.host.bannerShown : false
                figures: root.host ? root.host.figures : null
                available: column.width
                opacity: root.host && root.host.loaded ? 1 : 0.85
                Behavior on opacity { SpringAnimation { spring: 4; damping: 1 } }
            }

            Loader {
                id: body
                width: parent.width
                sourceComponent: root.host && root.host.wide ? wideBody : narrowBody
            }
        }
    }

    Component {
        id: wideBody
        Row {
            objectName: "dictationWide"
            spacing: 40
            Column {
                width: column.width - 340
                spacing: 36
                DictationYearGrid {
                    width: parent.width
                    visible: root.host ? root.host.gridShown : false
                    host: root.host
                }
                DictationHistory { width: parent.width; section: root.host ? root.host.history : null }
            }
            Column {
                width: 300
                spacing: 16
                DictationKeyCard { width: parent.width; host: root.host }
                DictationWeekCard { width: parent.width; host: root.host }
                DictationAppsCard { width: parent.width; host: root.host }
                DictationWordsCard { objectName: "dictationWordsCard"; width: parent.width; host: root.host }
            }
        }
    }
    Component {
        id: narrowBody
        Column {
            objectName: "dictationNarrow"
            width: column.width
            spacing: 32
            DictationYearGrid {
                width: parent.width
                visible: root.host ? root.host.gridShown : false
                host: root.host
            }
            DictationKeyCard { width: parent.width; host: root.host }
            Row {
                width: parent.width
                spacing: 16
                DictationWeekCard { width: (parent.width - 16) / 2; host: root.host }
                DictationAppsCard { width: (parent.width - 16) / 2; host: root.host }
            }
            DictationHistory { width: parent.width; section: root.host ? root.host.history : null }
        }
    }

    // "Delete all" asks first; the card closes before the deletion starts.
    ConfirmDialog {
        id: deleteAll
        objectName: "historyDeleteAllCard"
        anchors.fill: parent
        readonly property DictationHistorySection section: root.host ? root.host.history : null
        visible: deleteAll.section ? deleteAll.section.confirmingDeleteAll : false
        enabled: visible
        opacity: visible ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
        ask: deleteAll.section && deleteAll.section.confirmingDeleteAll
             ? Object.assign({}, deleteAll.section.deleteAllAsk, { action: () => deleteAll.section.confirmDeleteAll() })
             : null
        onClose: if (deleteAll.section) deleteAll.section.cancelDeleteAll()
    }
}
