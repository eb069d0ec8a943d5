import QtQuick
import Velto.Design
import Velto.Notes

// One item of the notes tab, a row of the page's list: what it draws is
// its kind and `body` (NotesBody in C++); the playback time is read from the
// page, so a row never rebuilds as the recording plays.
Item {
    id: root
    property string kind: ""
    property var body: ({})
    /// The page (NoteDetailPage).
    property QtObject page: null
    /// The degraded banner's "Read the transcript".
    signal readTranscript()

    readonly property var currentMs: page ? page.currentMs : undefined
    // The items sit 30 apart; the foot closes the tab.
    implicitHeight: loader.item ? loader.item.implicitHeight + (kind === "foot" ? 0 : 30) : 0

    Loader {
        id: loader
        width: root.width
        sourceComponent: {
            switch (root.kind) {
            case "degraded": return degradedPart
            case "emptyNote": return emptyPart
            case "shape": return shapePart
            case "abstract": return abstractPart
            case "takeaways": return takeawaysPart
            case "topics": return topicsPart
            case "actions": return actionsPart
            case "decisions": return decisionsPart
            case "questions": return questionsPart
            case "panels": return panelsPart
            case "people": return peoplePart
            case "foot": return footPart
            default: return null
            }
        }
        onLoaded: item.width = Qt.binding(() => loader.width)
    }

    Component {
        id: degradedPart
        NotesTabBanner {
            objectName: "degradedBanner"
            title: root.body.title || ""
            line: root.body.line || ""
            buttons: true
            retrying: !!root.body.retrying
            onRetry: root.page.notesTabAction("retry")
            onReadTranscript: root.readTranscript()
        }
    }
    Component {
        id: emptyPart
        NotesTabBanner {
            objectName: "emptyNoteBanner"
            title: root.body.title || ""
            line: root.body.line || ""
        }
    }
    Component {
        id: shapePart
        SummaryShapeView {
            header: root.body.header || ({})
            sections: root.body.sections || []
            currentMs: root.currentMs
            actions: shapeActions
            decisions: shapeDecisions
            onPlay: ms => root.page.play(ms)
            onCopy: root.page.copySummary()
        }
    }
    // The builders the shape hands its "action_items" and "decisions" to.
    Component {
        id: shapeActions
        NotesTabActions { page: root.page }
    }
    Component {
        id: shapeDecisions
        NotesTabDecisions { page: root.page; rows: root.body.decisionRows || [] }
    }
    Component {
        id: abstractPart
        Text {
            objectName: "abstractText"
            text: root.body.text || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.font(15)
            color: Theme.text
            opacity: 0.92
            lineHeightMode: Text.FixedHeight
            lineHeight: Math.round(fontInfo.pixelSize * 1.2) + 4
        }
    }
    Component {
        id: takeawaysPart
        Column {
            SectionLabel { title: root.body.title || "" }
            Repeater {
                model: root.body.rows || []
                delegate: TakeawayRow {
                    required property var modelData
                    width: parent ? parent.width : 0
                    text: modelData.text
                    startMs: modelData.startMs
                    first: modelData.first
                    currentMs: root.currentMs
                    onPlay: ms => root.page.play(ms)
                }
            }
        }
    }
    Component {
        id: topicsPart
        Column {
            SectionLabel { title: root.body.title || "" }
            Repeater {
                model: root.body.rows || []
                delegate: TopicGroup {
                    required property var modelData
                    width: parent ? parent.width : 0
                    heading: modelData.heading
                    bullets: modelData.bullets
                    starts: modelData.starts
                    first: modelData.first
                    currentMs: root.currentMs
                    onPlay: ms => root.page.play(ms)
                }
            }
        }
    }
    Component {
        id: actionsPart
        NotesTabActions { title: root.body.title || ""; page: root.page }
    }
    Component {
        id: decisionsPart
        NotesTabDecisions { title: root.body.title || ""; rows: root.body.rows || []; page: root.page }
    }
    Component {
        id: questionsPart
        Column {
            SectionLabel { title: root.body.title || "" }
            Repeater {
                model: root.body.rows || []
                delegate: QuestionRow {
                    required property var modelData
                    width: parent ? parent.width : 0
                    text: modelData
                }
            }
        }
    }
    Component {
        id: panelsPart
        Column {
            spacing: 12
            // The divider with 8 of space below it.
            Item {
                width: parent.width
                height: 1 + 8
                Hairline { width: parent.width }
            }
            ParticipantsPanel { width: parent.width; people: root.body.people || [] }
            TagsPanel { width: parent.width; tags: root.body.tags || [] }
        }
    }
    Component {
        id: peoplePart
        Column {
            SectionLabel { title: root.body.title || "" }
            PeopleRow { width: parent.width; people: root.body.people || [] }
        }
    }
    Component {
        id: footPart
        NotesTabFoot {
            foot: root.body
            onReveal: root.page.notesTabAction("reveal")
        }
    }
}
