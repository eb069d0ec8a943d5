import QtQuick
import Velto.Shell

// The Admin dashboard page, until its feature arrives.
PagePlaceholder {
    /// The root object (AppModel).
    property var app: null
    objectName: "AdminDashboard"
    title: "Admin dashboard"
    subtitle: "Your workspace at a glance."
}
