import QtQuick
import Velto.Shell

// The Members page, until its feature arrives.
PagePlaceholder {
    /// The root object (AppModel).
    property var app: null
    objectName: "MembersPage"
    title: "Members"
    subtitle: "The people in your workspace."
}
