/*
 * Turns QML calls into calls on the task rules and the tasks store, and turns the answers back
 * into maps, lists and strings. A task arrives as a map, fromMap rebuilds it, and a rule or a
 * store method is called with the result. The class keeps no state of its own, so methods can be
 * called in any order. What holds both directions together is how absence travels: an optional
 * without a value becomes a missing key, and a missing, undefined or null value becomes an
 * optional without one.
 */
#include "Features/Tasks/TaskViews.h"

#include "Core/Async/Tasks.h"
#include "Features/Tasks/TasksStore.h"

namespace Velto {

namespace {

// A QML undefined arrives as an invalid variant and a QML null as a null one, and both mean no
// value. An empty string that is not null still counts as a value, and a number is turned into its
// text, so 3 gives "3".
std::optional<QString> optionalText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// A key the map lacks yields an invalid variant, which optionalText reads as no value.
std::optional<QString> field(const QVariantMap &map, const char *key)
{
    return optionalText(map.value(QLatin1String(key)));
}

// Leaves the key out when there is no value, so field gives back no value rather than an empty
// string on the return trip.
void put(QVariantMap &map, const char *key, const std::optional<QString> &value)
{
    if (value)
        map.insert(QLatin1String(key), *value);
}

QString kindName(TaskControls::MenuRow::Kind kind)
{
    // With no default branch, a compiler that checks enum switches can point out an enumerator
    // added later. The action kind breaks out to the return below.
    switch (kind) {
    case TaskControls::MenuRow::Kind::header: return QStringLiteral("header");
    case TaskControls::MenuRow::Kind::separator: return QStringLiteral("separator");
    case TaskControls::MenuRow::Kind::action: break;
    }
    return QStringLiteral("action");
}

// These names are what the views compare against, and they need not match the enumerator: remove
// is sent as "delete".
QString doesName(TaskControls::MenuRow::Does does)
{
    switch (does) {
    case TaskControls::MenuRow::Does::move: return QStringLiteral("move");
    case TaskControls::MenuRow::Does::setPriority: return QStringLiteral("setPriority");
    case TaskControls::MenuRow::Does::remove: return QStringLiteral("delete");
    case TaskControls::MenuRow::Does::nothing: break;
    }
    return QStringLiteral("nothing");
}

// Gives null for a null object and for one that is not a TasksStore. The store calls below test
// for that and then do nothing.
TasksStore *storeOf(QObject *store)
{
    return qobject_cast<TasksStore *>(store);
}

} // namespace

TaskViews::TaskViews(QObject *parent) : QObject(parent) {}

QVariantMap TaskViews::toMap(const TaskItem &task)
{
    // The id is written for readers of the map. fromMap does not take it back, so changing it in
    // the map changes nothing. A field added to the task needs a line here and one in fromMap, or
    // it is lost on the way through QML.
    QVariantMap map{{QStringLiteral("id"), task.id()},
                    {QStringLiteral("noteId"), task.noteId},
                    {QStringLiteral("index"), task.index},
                    {QStringLiteral("status"), task.status}};
    put(map, "noteTitle", task.noteTitle);
    put(map, "text", task.text);
    put(map, "assignee", task.assignee);
    put(map, "dueHint", task.dueHint);
    put(map, "dueDate", task.dueDate);
    put(map, "priority", task.priority);
    put(map, "completedAt", task.completedAt);
    put(map, "noteCreatedAt", task.noteCreatedAt);
    return map;
}

// Missing keys do not fail: without noteId or status the text is empty, and without index it is 0.
TaskItem TaskViews::fromMap(const QVariantMap &map)
{
    TaskItem task;
    task.noteId = map.value(QStringLiteral("noteId")).toString();
    task.index = map.value(QStringLiteral("index")).toInt();
    task.status = map.value(QStringLiteral("status")).toString();
    task.noteTitle = field(map, "noteTitle");
    task.text = field(map, "text");
    task.assignee = field(map, "assignee");
    task.dueHint = field(map, "dueHint");
    task.dueDate = field(map, "dueDate");
    task.priority = field(map, "priority");
    task.completedAt = field(map, "completedAt");
    task.noteCreatedAt = field(map, "noteCreatedAt");
    return task;
}

QVariantMap TaskViews::toneLook(const QString &tone)
{
    using TaskControls::Tone;
    // Stays quiet when no tone has the given name. A tone missing from the list below would also
    // look quiet, so the list has to grow with the enum.
    Tone t = Tone::quiet;
    for (Tone each : {Tone::lit, Tone::strong, Tone::plain, Tone::quiet, Tone::outline})
        if (TaskControls::toneName(each) == tone)
            t = each;
    const TaskControls::ToneLook look = TaskControls::toneLook(t);
    return {{QStringLiteral("text"), look.text},
            {QStringLiteral("fill"), look.fill},
            {QStringLiteral("border"), look.border}};
}

// The tone goes out by name, in the form toneLook accepts, so a view can pass it straight on to
// get the colours.
QVariantMap TaskViews::badgeMap(const std::optional<TaskControls::Badge> &badge)
{
    if (!badge)
        return {};
    return {{QStringLiteral("text"), badge->text},
            {QStringLiteral("symbol"), badge->symbol},
            {QStringLiteral("tone"), TaskControls::toneName(badge->tone)}};
}

QVariantMap TaskViews::priorityBadge(const QVariant &priority)
{
    return badgeMap(TaskControls::priorityBadge(optionalText(priority)));
}

QVariantMap TaskViews::statusBadge(const QString &status)
{
    return badgeMap(TaskControls::statusBadge(status));
}

QString TaskViews::checkboxTooltip(bool checked)
{
    return TaskControls::checkboxTooltip(checked);
}

QString TaskViews::noteChipTitle(const QVariant &title)
{
    return TaskLogic::meetingTitle(optionalText(title));
}

QVariantMap TaskViews::dueFace(const QVariantMap &task)
{
    return badgeMap(TaskControls::dueFace(fromMap(task), {}).badge);
}

QString TaskViews::dueTooltip(const QVariantMap &task)
{
    return TaskControls::dueTooltip(fromMap(task));
}

// Months count from 1 here, as in QDate, while a JavaScript Date counts from 0: March is 3 here
// and 2 there.
QVariantMap TaskViews::pickerStart(const QVariant &initial)
{
    const QDate day = TaskControls::pickerStart(optionalText(initial), {});
    return {{QStringLiteral("year"), day.year()},
            {QStringLiteral("month"), day.month()},
            {QStringLiteral("day"), day.day()}};
}

QString TaskViews::dayText(int year, int month, int day)
{
    // QDate does not roll over: 2023, 2, 29 makes an invalid date, not March 1.
    return TaskControls::dayText(QDate(year, month, day));
}

QVariantList TaskViews::actionRows(const QVariantMap &task)
{
    QVariantList out;
    for (const TaskControls::MenuRow &row : TaskControls::actionRows(fromMap(task))) {
        QVariantMap map{{QStringLiteral("title"), row.title},
                        {QStringLiteral("symbol"), row.symbol},
                        {QStringLiteral("kind"), kindName(row.kind)},
                        {QStringLiteral("checked"), row.checked},
                        {QStringLiteral("does"), doesName(row.does)}};
        // The key is present even without a value, holding an invalid variant. Passed on to
        // setPriority, such a value becomes no priority, since optionalText maps it to none.
        map.insert(QStringLiteral("value"), row.value ? QVariant(*row.value) : QVariant());
        out.append(map);
    }
    return out;
}

QVariantMap TaskViews::cardText(const QVariantMap &task)
{
    const TaskControls::CardText text = TaskControls::cardText(fromMap(task));
    return {{QStringLiteral("text"), text.text},
            {QStringLiteral("faint"), text.faint},
            {QStringLiteral("struck"), text.struck}};
}

// Reads just the one field it needs instead of rebuilding the task.
QString TaskViews::avatarName(const QVariantMap &task)
{
    return TaskControls::avatarName(field(task, "assignee")).value_or(QString());
}

void TaskViews::move(QObject *store, const QVariantMap &task, const QString &status)
{
    if (TasksStore *s = storeOf(store))
        s->move(fromMap(task), status, std::nullopt);
}

// A null or undefined priority reaches the store as no value, not as an empty text.
void TaskViews::setPriority(QObject *store, const QVariantMap &task, const QVariant &priority)
{
    if (TasksStore *s = storeOf(store))
        s->setPriority(fromMap(task), optionalText(priority));
}

// Follows the same rule as setPriority: null or undefined is handed on as no due date.
void TaskViews::setDueDate(QObject *store, const QVariantMap &task, const QVariant &day)
{
    if (TasksStore *s = storeOf(store))
        s->setDueDate(fromMap(task), optionalText(day));
}

void TaskViews::remove(QObject *store, const QVariantMap &task)
{
    if (TasksStore *s = storeOf(store))
        s->remove(fromMap(task));
}

void TaskViews::load(QObject *store)
{
    if (TasksStore *s = storeOf(store))
        spawn(s->load());
}

void TaskViews::clearError(QObject *store)
{
    if (TasksStore *s = storeOf(store))
        s->clearError();
}

} // namespace Velto

#include "moc_TaskViews.cpp"
