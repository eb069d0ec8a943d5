/*
 * Holds the add-task form's fields and turns them, with the store's meetings, into what the dialog
 * shows. The constructor forwards inputChanged and savingChanged into stateChanged, so values
 * computed from several sources need one notification. submit builds the request from the fields
 * and spawns send, which waits for the store's create, then clears saving and, on success, emits
 * added.
 */
#include "Features/Tasks/AddTaskDialog.h"

#include "Core/Async/Tasks.h"
#include "Core/Wiring/Follow.h"
#include "Features/Tasks/TasksPageRules.h"

namespace Velto {

AddTaskDialogModel::AddTaskDialogModel(QObject *parent) : QObject(parent)
{
    connect(this, &AddTaskDialogModel::inputChanged, this, &AddTaskDialogModel::stateChanged);
    connect(this, &AddTaskDialogModel::savingChanged, this, &AddTaskDialogModel::stateChanged);
}

QObject *AddTaskDialogModel::storeObject() const
{
    return m_store;
}

void AddTaskDialogModel::setStoreObject(QObject *store)
{
    setStore(qobject_cast<TasksStore *>(store));
}

void AddTaskDialogModel::setStore(TasksStore *store)
{
    // Both store signals lead to stateChanged, because the meeting options, the filter and the
    // picker are computed from the store on each read.
    if (!follow(this, m_store, store, &AddTaskDialogModel::stateChanged, &TasksStore::meetingsChanged,
                &TasksStore::changed))
        return;
    emit storeChanged();
    emit stateChanged();
}

void AddTaskDialogModel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit inputChanged();
}

void AddTaskDialogModel::setNoteId(const QString &noteId)
{
    if (noteId == m_noteId)
        return;
    m_noteId = noteId;
    emit inputChanged();
}

void AddTaskDialogModel::setNoteFilter(const QString &filter)
{
    if (filter == m_noteFilter)
        return;
    m_noteFilter = filter;
    emit inputChanged();
}

void AddTaskDialogModel::setAssignee(const QString &assignee)
{
    if (assignee == m_assignee)
        return;
    m_assignee = assignee;
    emit inputChanged();
}

QVariant AddTaskDialogModel::dueDateValue() const
{
    return m_dueDate ? QVariant(*m_dueDate) : QVariant();
}

void AddTaskDialogModel::setDueDateValue(const QVariant &day)
{
    std::optional<QString> next;
    // An undefined or null value from QML and an empty string all mean no due day, so m_dueDate
    // never holds an empty string.
    if (day.isValid() && !day.isNull() && !day.toString().isEmpty())
        next = day.toString();
    if (next == m_dueDate)
        return;
    m_dueDate = next;
    emit inputChanged();
}

void AddTaskDialogModel::setPriority(const QString &priority)
{
    if (priority == m_priority)
        return;
    m_priority = priority;
    emit inputChanged();
}

bool AddTaskDialogModel::canSubmit() const
{
    return TasksPageRules::AddTask::canSubmit(m_text, m_noteId, m_saving);
}

QVariantList AddTaskDialogModel::noteOptions() const
{
    using TasksPageRules::AddTask::meetingOptions;
    if (!m_store)
        return TasksPageRules::optionList(meetingOptions({}, m_noteFilter, m_noteId, false));
    return TasksPageRules::optionList(
        meetingOptions(m_store->meetings(), m_noteFilter, m_noteId, m_store->notesLoaded()));
}

bool AddTaskDialogModel::showsFilter() const
{
    return m_store && TasksPageRules::AddTask::showsMeetingFilter(m_store->meetings().size());
}

bool AddTaskDialogModel::pickerEnabled() const
{
    return m_store && !m_store->meetings().isEmpty();
}

bool AddTaskDialogModel::noMeetings() const
{
    // An empty list before the notes are loaded may just mean the fetch is unfinished, so it
    // doesn't count as no meetings.
    return m_store && m_store->notesLoaded() && m_store->meetings().isEmpty();
}

QString AddTaskDialogModel::dueText() const
{
    return TasksPageRules::AddTask::dueText(m_dueDate, {});
}

QVariantList AddTaskDialogModel::priorityOptions()
{
    return TasksPageRules::optionList(TasksPageRules::AddTask::priorityOptions());
}

QString AddTaskDialogModel::submitText() const
{
    return m_saving ? QStringLiteral("Adding") : QStringLiteral("Add task");
}

void AddTaskDialogModel::start()
{
    if (m_store)
        spawn(m_store->loadNotes());
}

void AddTaskDialogModel::submit()
{
    if (!canSubmit() || !m_store)
        return;
    // Set before the send starts, so canSubmit already sees a save in progress if submit is called
    // again.
    setSaving(true);
    // The body is built here from the current fields, so edits made while the create runs don't
    // change what is sent.
    spawn(send(TasksPageRules::AddTask::body(m_noteId, m_text, m_assignee, m_dueDate, m_priority)));
}

QCoro::Task<> AddTaskDialogModel::send(NewTaskBody body)
{
    // The dialog may be destroyed during the wait, so its members are touched afterwards only if
    // this pointer still holds.
    QPointer<AddTaskDialogModel> self(this);
    QPointer<TasksStore> store = m_store;
    const bool ok = co_await store->create(std::move(body));
    if (!self)
        co_return;
    // Cleared on failure too: the fields keep what was typed, so the task can be sent again.
    setSaving(false);
    if (ok)
        emit added();
}

void AddTaskDialogModel::setSaving(bool saving)
{
    if (saving == m_saving)
        return;
    m_saving = saving;
    emit savingChanged();
}

} // namespace Velto

#include "moc_AddTaskDialog.cpp"
