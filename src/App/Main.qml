import QtQuick
import QtQuick.Window

// The main window. The shell fills it as the app grows.
Window {
    id: window
    title: "Velto"
    width: 1200
    height: 800
    minimumWidth: 900
    minimumHeight: 640
    color: "#0e0e12"
}
