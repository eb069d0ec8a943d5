import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velto.Design
import Velto.Tasks

// The calendar hands its delegates their days as context properties, which
// a bound component refuses, so they stay unbound and the linter is told
// their outer ids resolve.
// qmllint disable unqualified

// A calendar for one day with Clear (only for a stored day), Cancel and
// Done. Days are the local calendar's; it never closes itself.
Item {
    id: root
    /// The stored due date ("yyyy-MM-dd", maybe with more after it), or null.
    property var initial: null
    signal commit(var day)
    signal cancel()

    readonly property var start: TaskViews.pickerStart(root.initial)
    property int year: start.year
    property int month: start.month   // 1-12
    property int day: start.day
    property int shownYear: start.year
    property int shownMonth: start.month

    implicitWidth: 260
    implicitHeight: column.implicitHeight + 28

    function done() { root.commit(TaskViews.dayText(root.year, root.month, root.day)) }
    function step(by) {
        let m = root.shownMonth - 1 + by
        root.shownYear += Math.floor(m / 12)
        root.shownMonth = ((m % 12) + 12) % 12 + 1
    }

    Keys.onReturnPressed: root.done()
    Keys.onEnterPressed: root.done()

    ColumnLayout {
        id: column
        x: 14; y: 14
        width: 232
        spacing: 10

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                Text {
                    objectName: "monthTitle"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: Qt.locale().standaloneMonthName(root.shownMonth - 1) + " " + root.shownYear
                    font: Theme.font(13, Font.DemiBold)
                    color: Theme.text
                }
                VeltoButton {
                    variant: ButtonLook.Ghost; size: ButtonLook.Small; iconOnly: true
                    symbol: "chevron.left"; symbolSize: 9
                    Accessible.name: "Previous month"
                    onClicked: root.step(-1)
                }
                VeltoButton {
                    variant: ButtonLook.Ghost; size: ButtonLook.Small; iconOnly: true
                    symbol: "chevron.right"; symbolSize: 9
                    Accessible.name: "Next month"
                    onClicked: root.step(1)
                }
            }
            DayOfWeekRow {
                Layout.fillWidth: true
                // The linter has no type data for QLocale.
                locale: grid.locale // qmllint disable import type
                delegate: Text {
                    required property string shortName
                    textFormat: Text.PlainText
                    text: shortName
                    horizontalAlignment: Text.AlignHCenter
                    font: Theme.font(10, Font.Medium)
                    color: Theme.tertiary
                }
            }
            MonthGrid {
                id: grid
                objectName: "monthGrid"
                Layout.fillWidth: true
                year: root.shownYear
                month: root.shownMonth - 1
                delegate: Item {
                    id: cell
                    required property int day
                    required property int month
                    required property int year
                    required property bool today
                    readonly property bool chosen: cell.day === root.day && cell.month + 1 === root.month
                                                   && cell.year === root.year
                    implicitWidth: 28
                    implicitHeight: 26
                    opacity: cell.month === grid.month ? 1 : 0.35
                    Rectangle {
                        anchors.centerIn: parent
                        width: 24; height: 24; radius: 12
                        color: cell.chosen ? Theme.primary : "transparent"
                        border.width: cell.today && !cell.chosen ? 1 : 0
                        border.color: Theme.tertiary
                    }
                    Text {
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: cell.day
                        font: Theme.font(12, cell.chosen ? Font.DemiBold : Font.Normal)
                        color: Theme.text
                    }
                    // The cell's own calendar fields: no time zone between
                    // the day shown and the day kept.
                    TapHandler {
                        onTapped: {
                            root.year = cell.year
                            root.month = cell.month + 1
                            root.day = cell.day
                        }
                    }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            VeltoButton {
                objectName: "clearButton"
                visible: root.initial !== null && root.initial !== undefined
                text: "Clear"
                variant: ButtonLook.Ghost; size: ButtonLook.Small
                onClicked: root.commit(null)
            }
            Item { Layout.fillWidth: true }
            VeltoButton {
                objectName: "cancelButton"
                text: "Cancel"
                variant: ButtonLook.Ghost; size: ButtonLook.Small
                onClicked: root.cancel()
            }
            VeltoButton {
                objectName: "doneButton"
                text: "Done"
                variant: ButtonLook.Primary; size: ButtonLook.Small
                onClicked: root.done()
            }
        }
    }
}
