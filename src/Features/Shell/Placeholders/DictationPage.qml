import QtQuick
import Velto.Shell

// The Dictation page, until its feature arrives.
PagePlaceholder {
    /// The root object (AppModel).
    property var app: null
    objectName: "DictationPage"
    title: "Dictation"
    subtitle: "What you have dictated."
}
