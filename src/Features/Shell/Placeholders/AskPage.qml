import QtQuick
import Velto.Shell

// The Ask Velto page, until its feature arrives.
PagePlaceholder {
    /// The root object (AppModel).
    property var app: null
    objectName: "AskPage"
    title: "Ask Velto"
    subtitle: "Ask anything about your notes."
}
