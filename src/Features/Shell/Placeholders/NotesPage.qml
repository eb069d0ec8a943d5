import QtQuick
import Velto.Shell

// The Notes page, until its feature arrives.
PagePlaceholder {
    /// The root object (AppModel).
    property var app: null
    objectName: "NotesPage"
    title: "Notes"
    subtitle: "Your recordings and the notes written from them."
}
