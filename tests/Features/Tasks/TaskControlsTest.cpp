// What the task controls show: the tone table and its uses, the priority
// and status badges, the done box, the note chip, the due face, tooltip
// and picker, the actions menu, and the card's text and avatar.

#include "Features/Tasks/TaskControls.h"
#include "Features/Tasks/TaskViews.h"

#include <gtest/gtest.h>

#include <QtCore/QTimeZone>

using namespace Velto;
using namespace Velto::TaskControls;

namespace {

// Calls the functions behind the task controls directly, without a window or QML engine, and
// compares whole result values, so a change in one field of a badge or card text is enough to
// fail. march4() fixes the clock and zone, due() builds a task from its two due fields, and
// white() gives the translucent whites of the tone table. Most checks run as tables whose failure
// messages name the input.
QColor white(double a)
{
    return QColor::fromRgbF(1, 1, 1, float(a));
}

// 10:00 on 4 March 2025 in a zone east of UTC, where the UTC day is the 3rd
// until 02:00.
TaskLogic::Context march4()
{
    TaskLogic::Context c;
    // Tokyo is nine hours ahead of UTC all year, so nothing here depends on a change to summer
    // time.
    c.zone = QTimeZone("Asia/Tokyo");
    c.now = QDateTime(QDate(2025, 3, 4), QTime(10, 0), c.zone);
    return c;
}

TaskItem due(std::optional<QString> date, std::optional<QString> hint = std::nullopt)
{
    // Text, priority and assignee stay absent unless a test sets them; note and status are only
    // filled in.
    TaskItem t;
    t.noteId = "n";
    t.status = "open";
    t.dueDate = std::move(date);
    t.dueHint = std::move(hint);
    return t;
}

} // namespace

TEST(TaskControls, TheToneTable)
{
    const QColor primary = QColor::fromRgbF(0.4392f, 0.3882f, 0.7451f);
    auto alpha = [](QColor c, double a) {
        c.setAlphaF(float(a));
        return c;
    };
    // Colours are kept as integers, so 0.24 does not come back exactly. A step of one in 255 is
    // about 0.004, and the tolerance of 0.01 allows two of them.
    auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.redF() - b.redF()) < 0.01 && std::abs(a.greenF() - b.greenF()) < 0.01
               && std::abs(a.blueF() - b.blueF()) < 0.01 && std::abs(a.alphaF() - b.alphaF()) < 0.01;
    };
    struct Case {
        Tone tone;
        QColor text, fill, border;
    };
    const QList<Case> cases{
        {Tone::lit, Qt::white, alpha(primary, 0.24), alpha(primary, 0.45)},
        {Tone::strong, QColor::fromRgbF(0, 0, 0, 0.85f), white(0.85), Qt::transparent},
        {Tone::plain, white(0.85), white(0.10), white(0.12)},
        {Tone::quiet, white(0.62), white(0.06), white(0.12)},
        {Tone::outline, white(0.62), Qt::transparent, white(0.12)},
    };
    for (const Case &c : cases) {
        const ToneLook look = toneLook(c.tone);
        EXPECT_TRUE(near(look.text, c.text)) << toneName(c.tone).toStdString();
        // Qt::transparent is black with alpha 0. A fill with alpha 0 over another base colour
        // looks the same but fails near(), so two invisible colours count as equal.
        EXPECT_TRUE(near(look.fill, c.fill) || (look.fill.alpha() == 0 && c.fill.alpha() == 0))
            << toneName(c.tone).toStdString();
        EXPECT_TRUE(near(look.border, c.border) || (look.border.alpha() == 0 && c.border.alpha() == 0))
            << toneName(c.tone).toStdString();
    }
}

TEST(TaskControls, PriorityAndStatusBadges)
{
    EXPECT_EQ(priorityBadge(QString("high")), (Badge{"High", {}, Tone::lit}));
    EXPECT_EQ(priorityBadge(QString("medium")), (Badge{"Medium", {}, Tone::plain}));
    EXPECT_EQ(priorityBadge(QString("low")), (Badge{"Low", {}, Tone::quiet}));
    // Raw values are matched exactly: High with a capital is as unknown as urgent.
    for (const std::optional<QString> &none : {std::optional<QString>("High"), std::optional<QString>(""),
                                               std::optional<QString>("urgent"), std::optional<QString>()})
        EXPECT_FALSE(priorityBadge(none)) << none.value_or("(absent)").toStdString();

    EXPECT_EQ(statusBadge("in_progress"), (Badge{"In Progress", {}, Tone::strong}));
    EXPECT_EQ(statusBadge("in_review"), (Badge{"In Review", {}, Tone::outline}));
    // Open and done get no badge, just like an unknown status.
    for (const char *none : {"open", "done", "blocked", ""})
        EXPECT_FALSE(statusBadge(QLatin1String(none))) << none;
}

TEST(TaskControls, TheDoneBoxAndTheNoteChip)
{
    EXPECT_EQ(checkboxTooltip(true), "Mark open");
    EXPECT_EQ(checkboxTooltip(false), "Mark done");

    struct Case {
        std::optional<QString> title;
        QString shown;
    };
    // Absent, empty and blank titles share one placeholder, and the no-break space counts as
    // blank.
    const QList<Case> cases{
        {std::nullopt, "Untitled recording"}, {"", "Untitled recording"},   {" \t\u00a0 ", "Untitled recording"},
        {"  Weekly sync\t", "Weekly sync"},   {"\nWeekly\n", "\nWeekly\n"}, // line breaks are not trimmed here
    };
    for (const Case &c : cases)
        EXPECT_EQ(TaskLogic::meetingTitle(c.title), c.shown) << c.title.value_or("(absent)").toStdString();
}

TEST(TaskControls, TheDueFace)
{
    const TaskLogic::Context now = march4();
    struct Case {
        TaskItem task;
        std::optional<Badge> face;
    };
    // The tone follows the distance from 4 March: 1 March is past and the 4th is today, both lit;
    // 7 March is 3 days off and plain; 3 April is 30 days off and quiet. The text with a time
    // would be 08:00 on the 5th in Tokyo but still shows Mar 4, since the day is taken as written.
    // A date that cannot be read gives way to the trimmed hint, and without one there is no badge.
    const QList<Case> cases{
        {due("2025-03-01"), Badge{"Mar 1", "clock", Tone::lit}},
        {due("2025-03-04"), Badge{"Mar 4", "clock", Tone::lit}},
        {due("2025-03-07"), Badge{"Mar 7", "clock", Tone::plain}},
        {due("2025-04-03"), Badge{"Apr 3", "clock", Tone::quiet}},
        {due("2025-03-04T23:00:00Z"), Badge{"Mar 4", "clock", Tone::lit}},
        {due("soonish", "  next week "), Badge{"next week", "clock", Tone::quiet}},
        {due(std::nullopt, "Friday"), Badge{"Friday", "clock", Tone::quiet}},
        {due("soonish"), std::nullopt},
        {due(std::nullopt, " \t"), std::nullopt},
        {due(std::nullopt), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dueFace(c.task, now).badge, c.face)
            << c.task.dueDate.value_or("-").toStdString() << " / " << c.task.dueHint.value_or("-").toStdString();
}

TEST(TaskControls, TheDueTooltipReadsTheRawFields)
{
    EXPECT_EQ(dueTooltip(due(std::nullopt)), "Add a due date");
    EXPECT_EQ(dueTooltip(due(std::nullopt, "Friday")), "Set an exact due date");
    EXPECT_EQ(dueTooltip(due("2025-03-07")), "Change due date");
    // An unreadable date still counts as a date here, so the text offers a change, while dueFace
    // shows no badge for the same task.
    EXPECT_EQ(dueTooltip(due("soonish")), "Change due date");
    EXPECT_EQ(dueTooltip(due("2025-03-07", " by Friday ")), " by Friday ") << "the hint as stored";
}

TEST(TaskControls, ThePickerStartsOnTheStoredDayElseToday)
{
    const TaskLogic::Context now = march4();
    EXPECT_EQ(pickerStart(QString("2025-05-20"), now), QDate(2025, 5, 20));
    // In Tokyo this moment is 16:30 on the 21st; the picker keeps the 20th that is written in the
    // text.
    EXPECT_EQ(pickerStart(QString("2025-05-20T23:30:00-08:00"), now), QDate(2025, 5, 20)) << "a time part";
    EXPECT_EQ(pickerStart(QString("next week"), now), QDate(2025, 3, 4));
    EXPECT_EQ(pickerStart(std::nullopt, now), QDate(2025, 3, 4)) << "today in the zone, not the UTC day";
    TaskLogic::Context early = now;
    // 01:00 in Tokyo is 16:00 UTC on 3 March, so a day read in UTC would start the picker one day
    // early.
    early.now = QDateTime(QDate(2025, 3, 4), QTime(1, 0), now.zone);
    EXPECT_EQ(pickerStart(std::nullopt, early), QDate(2025, 3, 4));
    EXPECT_EQ(dayText(QDate(2025, 3, 4)), "2025-03-04");
    EXPECT_EQ(TaskViews::dayText(2026, 12, 31), "2026-12-31");
}

TEST(TaskControls, TheActionsMenu)
{
    TaskItem t = due(std::nullopt);
    t.status = "in_progress";
    t.priority = "high";
    // Turns the rows into short text, so order, headers, separators and ticks are checked in one
    // comparison.
    auto render = [](const QList<MenuRow> &rows) {
        QStringList out;
        for (const MenuRow &r : rows) {
            if (r.kind == MenuRow::Kind::separator) {
                out << "--";
                continue;
            }
            QString line = r.kind == MenuRow::Kind::header ? "# " + r.title : r.title;
            if (r.checked)
                line += " ✓";
            out << line;
        }
        return out;
    };
    const QList<MenuRow> rows = actionRows(t);
    EXPECT_EQ(render(rows), (QStringList{"# Move to", "To Do", "In Progress ✓", "In Review", "Completed", "--",
                                         "# Priority", "High ✓", "Medium", "Low", "No priority", "--", "Delete"}));
    EXPECT_EQ(rows.last().symbol, "trash");
    EXPECT_EQ(rows.last().does, MenuRow::Does::remove);

    // Returns a copy of the first row with that title, or a default row when there is none.
    auto row = [](const QList<MenuRow> &rows, const char *title) {
        for (const MenuRow &r : rows)
            if (r.title == QLatin1String(title))
                return r;
        return MenuRow{};
    };
    // The ticked rows call nothing; the others say what they ask for.
    EXPECT_EQ(row(rows, "In Progress").does, MenuRow::Does::nothing);
    EXPECT_EQ(row(rows, "High").does, MenuRow::Does::nothing);
    EXPECT_EQ(row(rows, "Completed").does, MenuRow::Does::move);
    EXPECT_EQ(row(rows, "Completed").value, "done");
    EXPECT_EQ(row(rows, "Low").does, MenuRow::Does::setPriority);
    EXPECT_EQ(row(rows, "Low").value, "low");
    EXPECT_EQ(row(rows, "No priority").does, MenuRow::Does::setPriority);
    // No value together with setPriority is how the menu asks to clear the priority.
    EXPECT_EQ(row(rows, "No priority").value, std::nullopt);

    t.priority.reset();
    t.status = "blocked";
    const QList<MenuRow> other = actionRows(t);
    EXPECT_EQ(row(other, "No priority").does, MenuRow::Does::nothing) << "none and none: nothing";
    EXPECT_TRUE(row(other, "No priority").checked);
    for (const char *lane : {"To Do", "In Progress", "In Review", "Completed"})
        EXPECT_FALSE(row(other, lane).checked) << "a status of no lane ticks none";
}

TEST(TaskControls, TheCardsTextAndAvatar)
{
    TaskItem t = due(std::nullopt);
    struct Case {
        std::optional<QString> text;
        const char *status;
        CardText shown;
    };
    // Blank lines at both ends are dropped, the break inside stays. The first flag is set for the
    // placeholder and for a done task, the second for the done task alone.
    const QList<Case> cases{
        {std::nullopt, "open", {"Untitled task", true, false}},
        {"", "open", {"Untitled task", true, false}},
        {" \n\t \n", "open", {"Untitled task", true, false}},
        {"\n\nSend notes\nto Ada\n", "open", {"Send notes\nto Ada", false, false}},
        {"Ship it", "done", {"Ship it", true, true}},
        {"Ship it", "in_review", {"Ship it", false, false}},
    };
    for (const Case &c : cases) {
        t.text = c.text;
        t.status = QLatin1String(c.status);
        EXPECT_EQ(cardText(t), c.shown) << c.text.value_or("(absent)").toStdString() << " " << c.status;
    }
    EXPECT_EQ(avatarName(QString("   ")), std::nullopt);
    EXPECT_EQ(avatarName(std::nullopt), std::nullopt);
    EXPECT_EQ(avatarName(QString("  Ada Lovelace \t")), "Ada Lovelace");
}

TEST(TaskViews, ATaskCrossesQmlWhole)
{
    // Assignee and the other unset fields are the harder half of the trip: they must come back
    // absent, not as empty strings, or the final comparison fails.
    TaskItem t;
    t.noteId = "note 1";
    t.index = 3;
    t.status = "in_review";
    t.text = "Draft";
    t.priority = "low";
    t.dueDate = "2025-03-09";
    t.noteCreatedAt = "2025-03-01T10:00:00Z";
    const QVariantMap map = TaskViews::toMap(t);
    EXPECT_EQ(map.value("id").toString(), "note 1/3");
    EXPECT_FALSE(map.contains("assignee")) << "absent stays absent";
    EXPECT_EQ(TaskViews::fromMap(map), t);
}
