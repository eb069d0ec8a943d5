import QtQuick
import Velto.Shell

// The Integrations page, until its feature arrives.
PagePlaceholder {
    /// The root object (AppModel).
    property var app: null
    objectName: "IntegrationsPage"
    title: "Integrations"
    subtitle: "Connect Velto to the tools you use."
}
