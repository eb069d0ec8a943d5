import QtQuick
import Velto.Tasks

// The priority's badge, or nothing for no or an unknown priority.
TaskBadge {
    id: root
    /// The raw priority; null or undefined for none.
    property var priority: null
    readonly property var badge: TaskViews.priorityBadge(root.priority)
    visible: root.badge.text !== undefined
    text: root.badge.text ?? ""
    tone: root.badge.tone ?? "quiet"
}
