import QtQuick
import Velto.Design

// The line between two rows of a group, starting where the row texts start.
Item {
    width: parent ? parent.width : 0
    height: 1
    Hairline {
        x: 14
        width: parent.width - 14
    }
}
