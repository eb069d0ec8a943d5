import QtQuick
import Velto.Design
import Velto.Notes
import Velto.NotesBody
import Velto.ThinkingOrbs

// Its sections' parts reach the view's ids from a Loader; Qt 6.4 refuses to
// load bound components through a Loader, so they stay unbound and the
// linter is told their outer ids resolve.
// qmllint disable unqualified

// A summary in its shape: the badge (with the working indicator while it is
// written, else its date) and "Copy summary", then each section that shows
// something (ShapeView decides which and how). Sections are keyed by `key`
// and blocks by position, so rows stay put, hover included, while a
// summary being written grows. The sections in the formats "action_items"
// and "decisions" are drawn by the page's own builders (`actions`,
// `decisions`), each given the section's title.
Item {
    id: root
    /// {symbol, name, progress, date, copyShown, readingShown} (ShapeView::header).
    property var header: ({})
    /// ShapeView::sections.
    property var sections: []
    property var currentMs: undefined
    /// Builders of the note's own sections; the built item gets `title`.
    property Component actions: null
    property Component decisions: null
    signal play(int ms)
    /// "Copy summary": the page puts the Markdown on the clipboard.
    signal copy()

    implicitHeight: column.implicitHeight

    ShapeSections {
        id: sectionsModel
        sections: root.sections
    }

    Column {
        id: column
        width: root.width
        spacing: 30

        Item {
            width: column.width
            // The same height with or without the copy button, so the
            // sections stay put when a written summary is saved.
            height: Math.max(badge.height, copyButton.implicitHeight) - 10
            Rectangle {
                id: badge
                objectName: "shapeBadge"
                width: badgeRow.implicitWidth + 20
                height: 24
                radius: 12
                color: Theme.alpha(Theme.primary, 0.2)
                Row {
                    id: badgeRow
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: root.header.symbol || "doc.text"
                        size: 10
                        color: Theme.text
                    }
                    Text {
                        objectName: "shapeName"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.header.name || ""
                        textFormat: Text.PlainText
                        font: Theme.vtCaption
                        color: Theme.text
                    }
                    Spinner {
                        objectName: "shapeProgress"
                        visible: !!root.header.progress
                        anchors.verticalCenter: parent.verticalCenter
                        size: 10
                    }
                    Text {
                        objectName: "shapeDate"
                        visible: (root.header.date || "") !== ""
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.header.date || ""
                        textFormat: Text.PlainText
                        font: Theme.vtCaption
                        color: Theme.secondary
                    }
                }
            }
            VeltoButton {
                id: copyButton
                objectName: "shapeCopy"
                visible: !!root.header.copyShown
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.topMargin: (badge.height - height) / 2
                text: "Copy summary"
                symbol: "doc.on.doc"
                symbolSize: 10
                variant: ButtonLook.Ghost
                size: ButtonLook.Small
                onClicked: root.copy()
            }
        }

        Repeater {
            model: sectionsModel
            delegate: Loader {
                id: part
                required property string key
                required property string title
                required property string show
                required property QtObject blocks
                width: column.width
                sourceComponent: part.show === "actions" ? root.actions
                                : part.show === "decisions" ? root.decisions : titled
                onLoaded: {
                    item.width = Qt.binding(() => part.width)
                    item.title = Qt.binding(() => part.title)
                    if (part.show !== "actions" && part.show !== "decisions") {
                        item.show = Qt.binding(() => part.show)
                        item.blocks = Qt.binding(() => part.blocks)
                    }
                }
            }
        }

        Row {
            objectName: "shapeReading"
            visible: !!root.header.readingShown
            topPadding: 12
            bottomPadding: 12
            spacing: 10
            ThinkingOrb {
                width: 20
                height: 20
                anchors.verticalCenter: parent.verticalCenter
                orbState: OrbCanvas.Working
                orbSize: OrbCanvas.Px20
                theme: OrbCanvas.Dark
                tint: Theme.primary
                speed: 1
                paused: false
                reduceMotion: Theme.reduceMotion
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Reading the meeting\u2026"
                textFormat: Text.PlainText
                font: Theme.vtBody
                color: Theme.secondary
            }
        }
    }

    Component {
        id: titled
        Column {
            id: section
            property string title: ""
            property string show: ""
            property QtObject blocks: null
            SectionLabel { title: section.title }
            Text {
                objectName: "notDiscussed"
                visible: section.show === "notDiscussed"
                text: "Not discussed."
                textFormat: Text.PlainText
                font.family: Theme.vtBody.family
                font.pointSize: Theme.vtBody.pointSize
                font.italic: true
                color: Theme.tertiary
            }
            Rectangle {
                objectName: "sectionPlaceholder"
                visible: section.show === "placeholder"
                width: 220
                height: 12
                radius: 4
                color: Theme.fill
            }
            Repeater {
                model: section.show === "blocks" ? section.blocks : null
                delegate: ShapeBlockRow {
                    required block
                    width: section.width
                    currentMs: root.currentMs
                    onPlay: ms => root.play(ms)
                }
            }
        }
    }
}
