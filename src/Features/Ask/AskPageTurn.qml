import QtQuick
import Velto.Design
import Velto.Ask

// Its components reach the view's ids from a Loader; Qt 6.4 refuses to load
// bound components through a Loader, so they stay unbound and the linter
// is told their outer ids resolve.
// qmllint disable unqualified

// One question and its answer. The views are made once the turn is `due`
// and stay made: a long conversation's earlier turns come after its first
// frame.
Column {
    id: root
    property var kit: null
    property var look: ({})
    property int focusNumber: -1
    property bool showsSources: true
    property bool due: true
    signal cite(int number)
    signal edit(string question)
    signal again()
    signal showSources()
    spacing: 22

    property bool made: false
    onDueChanged: if (due) made = true
    Component.onCompleted: if (due) made = true

    // Where a new conversation begins below one the service lost.
    Text {
        objectName: "askStartedAnew"
        width: root.width
        visible: text !== ""
        text: root.look.startsAnew ?? ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font: Theme.vtCaption
        color: Theme.secondary
    }
    Loader {
        width: root.width
        active: root.made
        sourceComponent: AskQuestionView {
            kit: root.kit
            look: root.look
            onEdit: q => root.edit(q)
        }
    }
    Loader {
        width: root.width
        active: root.made
        sourceComponent: AskAnswerView {
            kit: root.kit
            look: root.look
            focusNumber: root.focusNumber
            showsSources: root.showsSources
            onCite: n => root.cite(n)
            onAgain: root.again()
            onShowSources: root.showSources()
        }
    }
}
