import QtQuick
import Velto.Design
import Velto.Notes
import Velto.NotesBody

// Its parts reach the row's ids from the Loader; Qt 6.4 refuses to load
// bound components through a Loader, so they stay unbound and the linter
// is told their outer ids resolve.
// qmllint disable unqualified

// One item of the notes tab, a row of the page's list: what it draws is
// its kind and `body` (NotesBody in C++); the playback time is read from the
// page, so a row never rebuilds as the recording plays.
Item {
    id: root
    property string kind: ""
    property var body: ({})
    /// The page's playback time, action items and clock.
    property var currentMs
    property ActionItemsSection actionItems: null
    property QtObject clock: null
    /// The degraded banner's "Read the transcript".
    signal readTranscript()
    signal play(int ms)
    /// A banner's or the foot's action ("retry", "reveal").
    signal tabAction(string key)
    signal copySummary()
    // The items sit 30 apart; the foot closes the tab.
    implicitHeight: loader.item ? (loader.item as Item).implicitHeight + (kind === "foot" ? 0 : 30) : 0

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
        onLoaded: (item as Item).width = Qt.binding(() => loader.width)
    }

    Component {
        id: degradedPart
        NotesTabBanner {
            objectName: "degradedBanner"
            title: root.body.title || ""
            line: root.body.line || ""
            buttons: true
            retrying: !!root.body.retrying
            onRetry: root.tabAction("retry")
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
            onPlay: ms => root.play(ms)
            onCopy: root.copySummary()
        }
    }
    // The builders the shape hands its "action_items" and "decisions" to.
    Component {
        id: shapeActions
        NotesTabActions {
            section: root.actionItems
            currentMs: root.currentMs
            clock: root.clock
            onPlay: ms => root.play(ms)
        }
    }
    Component {
        id: shapeDecisions
        NotesTabDecisions {
            rows: root.body.decisionRows || []
            currentMs: root.currentMs
            onPlay: ms => root.play(ms)
        }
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
                    onPlay: ms => root.play(ms)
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
                    onPlay: ms => root.play(ms)
                }
            }
        }
    }
    Component {
        id: actionsPart
        NotesTabActions {
            title: root.body.title || ""
            section: root.actionItems
            currentMs: root.currentMs
            clock: root.clock
            onPlay: ms => root.play(ms)
        }
    }
    Component {
        id: decisionsPart
        NotesTabDecisions {
            title: root.body.title || ""
            rows: root.body.rows || []
            currentMs: root.currentMs
            onPlay: ms => root.play(ms)
        }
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
            onReveal: root.tabAction("reveal")
        }
    }
}
