import QtQuick
import Velto.Design
import Velto.Ask

// One question and its answer.
Column {
    id: root
    property var kit: null
    property var look: ({})
    property int focusNumber: -1
    property bool showsSources: true
    signal cite(int number)
    signal edit(string question)
    signal again()
    signal showSources()
    spacing: 22

    AskQuestionView {
        width: root.width
        kit: root.kit
        look: root.look
        onEdit: q => root.edit(q)
    }
    AskAnswerView {
        width: root.width
        kit: root.kit
        look: root.look
        focusNumber: root.focusNumber
        showsSources: root.showsSources
        onCite: n => root.cite(n)
        onAgain: root.again()
        onShowSources: root.showSources()
    }
}
