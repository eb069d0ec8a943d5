/*
 * Turns a task's raw fields into what the small controls draw: badges, colours, tooltips, menu
 * rows and card text. The functions keep no state, so they may be called in any order and their
 * results compared by value. A badge carries just a Tone, and toneLook turns that into colours in
 * a separate step, read from Theme at the moment of the call. Reading dates and sorting them into
 * due buckets is left to TaskLogic, so a due badge agrees with the due groups built there.
 */
#include "Features/Tasks/TaskControls.h"

#include "Design/Theme.h"
#include "Models/TextUnits.h"

namespace Velto::TaskControls {

using Design::Theme;

namespace {

QColor white(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

// Scales the colour's own alpha instead of replacing it: a colour already at 0.5, asked for 0.24,
// comes out at 0.12.
QColor withAlpha(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace

QString toneName(Tone tone)
{
    switch (tone) {
    case Tone::lit: return QStringLiteral("lit");
    case Tone::strong: return QStringLiteral("strong");
    case Tone::plain: return QStringLiteral("plain");
    case Tone::quiet: return QStringLiteral("quiet");
    case Tone::outline: return QStringLiteral("outline");
    }
    return {};
}

ToneLook toneLook(Tone tone)
{
    const QColor clear = Qt::transparent;
    switch (tone) {
    case Tone::lit: return {Theme::text(), withAlpha(Theme::primary(), 0.24), withAlpha(Theme::primary(), 0.45)};
    case Tone::strong: return {QColor::fromRgbF(0, 0, 0, 0.85f), white(0.85), clear};
    case Tone::plain: return {withAlpha(Theme::text(), 0.85), white(0.10), white(0.12)};
    case Tone::quiet: return {Theme::secondary(), Theme::fill(), white(0.12)};
    case Tone::outline: return {Theme::secondary(), clear, white(0.12)};
    }
    return {};
}

std::optional<Badge> priorityBadge(const std::optional<QString> &priority)
{
    if (!priority)
        return std::nullopt;
    if (*priority == u"high")
        return Badge{QStringLiteral("High"), {}, Tone::lit};
    if (*priority == u"medium")
        return Badge{QStringLiteral("Medium"), {}, Tone::plain};
    if (*priority == u"low")
        return Badge{QStringLiteral("Low"), {}, Tone::quiet};
    return std::nullopt;
}

std::optional<Badge> statusBadge(const QString &status)
{
    if (status == u"in_progress")
        return Badge{TaskLogic::statusLabel(status), {}, Tone::strong};
    if (status == u"in_review")
        return Badge{TaskLogic::statusLabel(status), {}, Tone::outline};
    return std::nullopt;
}

QString checkboxTooltip(bool checked)
{
    return checked ? QStringLiteral("Mark open") : QStringLiteral("Mark done");
}

Tone dueTone(const std::optional<TaskLogic::Due> &due)
{
    if (!due)
        return Tone::quiet;
    switch (*due) {
    case TaskLogic::Due::overdue:
    case TaskLogic::Due::today: return Tone::lit;
    case TaskLogic::Due::soon: return Tone::plain;
    case TaskLogic::Due::later: return Tone::quiet;
    }
    return Tone::quiet;
}

DueFace dueFace(const TaskItem &task, const TaskLogic::Context &context)
{
    // A readable date wins over the hint. formatDue and dueStatus both read the day through
    // dueDay, so once there is text there is also a bucket for the tone. A due date such as "next
    // week" gives no text and falls through to the hint.
    if (const auto text = TaskLogic::formatDue(task.dueDate, context))
        return {Badge{*text, QStringLiteral("clock"), dueTone(TaskLogic::dueStatus(task.dueDate, context))}};
    const QString hint = TextUnits::trimBlanks(task.dueHint.value_or(QString()));
    if (!hint.isEmpty())
        return {Badge{hint, QStringLiteral("clock"), Tone::quiet}};
    return {};
}

QString dueTooltip(const TaskItem &task)
{
    // Tests whether the fields are present, not whether they can be read: an unreadable due date
    // still counts as one to change.
    if (!task.dueDate)
        return task.dueHint ? QStringLiteral("Set an exact due date") : QStringLiteral("Add a due date");
    return task.dueHint ? *task.dueHint : QStringLiteral("Change due date");
}

QDate pickerStart(const std::optional<QString> &initial, const TaskLogic::Context &context)
{
    // Today is taken in the context's zone: at 23:30 UTC, a zone two hours ahead opens on the next
    // day.
    const QDate stored = TaskLogic::dueDay(initial);
    return stored.isValid() ? stored : context.now.toTimeZone(context.zone).date();
}

QString dayText(QDate day)
{
    return day.toString(u"yyyy-MM-dd");
}

QList<MenuRow> actionRows(const TaskItem &task)
{
    using K = MenuRow::Kind;
    using D = MenuRow::Does;
    QList<MenuRow> rows;
    rows.append({QStringLiteral("Move to"), {}, K::header});
    for (const TaskLogic::Lane &lane : TaskLogic::lanes()) {
        // A status outside the four lanes ticks no row here, so every move stays available.
        const bool here = task.status == lane.id;
        rows.append({lane.label, {}, K::action, here, here ? D::nothing : D::move, lane.id});
    }
    rows.append({{}, {}, K::separator});
    rows.append({QStringLiteral("Priority"), {}, K::header});
    // These spellings are both the value handed back and the source of the title ("high" becomes
    // "High"). They must stay the ones priorityBadge compares with, or a chosen priority would
    // show no badge.
    for (const char *p : {"high", "medium", "low"}) {
        const QString raw = QLatin1String(p);
        const bool here = task.priority == raw;
        rows.append({TextUnits::upperFirst(raw), {}, K::action, here, here ? D::nothing : D::setPriority, raw});
    }
    // Ticked when the field is absent, not when its text is unknown: a priority of "urgent" ticks
    // none of the four rows, and each can still be chosen.
    const bool none = !task.priority.has_value();
    rows.append({QStringLiteral("No priority"), {}, K::action, none, none ? D::nothing : D::setPriority, std::nullopt});
    rows.append({{}, {}, K::separator});
    rows.append({QStringLiteral("Delete"), QStringLiteral("trash"), K::action, false, D::remove, std::nullopt});
    return rows;
}

CardText cardText(const TaskItem &task)
{
    // trimmed() also strips line breaks, so a text of nothing but blank lines counts as empty and
    // gets the placeholder.
    const QString text = task.text.value_or(QString()).trimmed();
    const bool done = task.status == u"done";
    // An open task without text is faint but not struck; a done one is both.
    return {text.isEmpty() ? QStringLiteral("Untitled task") : text, done || text.isEmpty(), done};
}

std::optional<QString> avatarName(const std::optional<QString> &assignee)
{
    // An absent assignee and a blank one both become the empty string, so one test covers them.
    const QString name = TextUnits::trimBlanks(assignee.value_or(QString()));
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

} // namespace Velto::TaskControls
