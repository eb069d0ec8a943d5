import QtQuick
import QtQuick.Controls.Basic as Basic

// The standard field with a placeholder that shows its words as they are
// (the standard one reads them as markup): set `placeholder`, never
// placeholderText, whose own label would draw it again.
Basic.TextField {
    id: control

    property string placeholder: ""

    // What placeholderText would have told a screen reader.
    Accessible.description: placeholder

    Text {
        x: control.leftPadding
        y: control.topPadding
        width: control.width - control.leftPadding - control.rightPadding
        height: control.height - control.topPadding - control.bottomPadding
        visible: control.length === 0 && control.preeditText === ""
                 && (!control.activeFocus || control.horizontalAlignment !== Qt.AlignHCenter)
        text: control.placeholder
        textFormat: Text.PlainText
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: control.verticalAlignment
        horizontalAlignment: control.horizontalAlignment
        elide: Text.ElideRight
        renderType: control.renderType
    }
}
