import QtQuick
import Velto.Design
import Velto.Spotter

// One item of a group that comes in one after another: it fades in while
// rising 8 pt, 0.08 s after the group shows and 0.12 s after the item before
// it. With reduced motion it is there at once. The item's content is its one
// child, sized to the item.
Item {
    id: root
    required property SpotterDemoKit kit
    property int index: 0
    default property alias content: holder.data
    readonly property Item item: holder.children.length > 0 ? holder.children[0] : null
    readonly property bool entered: entrance.on

    implicitWidth: item ? item.implicitWidth : 0
    implicitHeight: item ? item.implicitHeight : 0

    SpotterEntrance {
        id: entrance
        kit: root.kit
        index: root.index
        reduceMotion: Theme.reduceMotion
    }

    Item {
        id: holder
        width: root.width
        height: root.height
        opacity: entrance.on ? 1 : 0
        y: entrance.on ? 0 : 8
        Behavior on opacity {
            enabled: !Theme.reduceMotion
            NumberAnimation { duration: SpotterMotion.popMs; easing: SpotterMotion.pop }
        }
        Behavior on y {
            enabled: !Theme.reduceMotion
            NumberAnimation { duration: SpotterMotion.popMs; easing: SpotterMotion.pop }
        }
    }
    Binding { target: root.item; property: "width"; value: holder.width; when: root.item !== null }
    Binding { target: root.item; property: "height"; value: holder.height; when: root.item !== null }
}
