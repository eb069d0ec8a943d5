import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.ThinkingOrbs

// The one-line loading row of pages that are fetching: a small working orb
// and a short text, 10 px apart, at the leading edge of the full width.
RowLayout {
    id: root
    property string text: ""

    spacing: 10
    Layout.fillWidth: true

    ThinkingOrb {
        objectName: "loadingOrb"
        Layout.preferredWidth: 20
        Layout.preferredHeight: 20
        Layout.alignment: Qt.AlignVCenter
        orbState: OrbCanvas.Working
        orbSize: OrbCanvas.Px20
        theme: OrbCanvas.Dark
        tint: Theme.primary
        speed: 1
        paused: false
        reduceMotion: Theme.reduceMotion
    }
    Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        text: root.text
        font: Theme.vtBody
        color: Theme.secondary
        elide: Text.ElideRight
    }
}
