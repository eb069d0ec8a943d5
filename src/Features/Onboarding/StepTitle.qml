import QtQuick
import Velto.Design

// The title block of every onboarding screen.
Column {
    id: root
    property string title: ""
    property string subtitle: ""
    spacing: 8

    Text {
        width: root.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
        text: root.title
        font: Theme.vtTitle
        color: Theme.text
    }
    Text {
        width: root.width
        visible: root.subtitle !== ""
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
        text: root.subtitle
        font: Theme.vtSubtitle
        color: Theme.secondary
    }
}
