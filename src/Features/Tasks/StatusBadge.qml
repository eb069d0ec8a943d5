import QtQuick
import Velto.Tasks

// The badge of a working status; "open", "done" and others show nothing.
TaskBadge {
    id: root
    property string status: ""
    readonly property var badge: TaskViews.statusBadge(root.status)
    visible: root.badge.text !== undefined
    text: root.badge.text ?? ""
    tone: root.badge.tone ?? "quiet"
}
