import QtQuick
import Velto.Shell

// The Tasks page, until its feature arrives.
PagePlaceholder {
    /// The root object (AppModel).
    property var app: null
    objectName: "TasksPage"
    title: "Tasks"
    subtitle: "Action items from your notes."
}
