import QtQuick
import Velto.Design

// The integrations page's card: its content 18 px in from every edge, the
// full width offered, on a quiet rounded surface with a hairline outline.
Rectangle {
    id: root
    default property alias content: body.data
    /// The content's own height; a grid may make the card taller.
    readonly property real contentHeight: body.implicitHeight + 36
    implicitHeight: contentHeight
    radius: 14
    color: Theme.alpha(Theme.fill, 0.6)
    border.width: 1
    border.color: Theme.hairline

    Column {
        id: body
        x: 18
        y: 18
        width: root.width - 36
    }
}
