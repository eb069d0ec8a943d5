/*
 * Decodes the task endpoints' answers into records, a list being built from its items' own
 * fromJson. Dates, priority and status stay as text, so an unexpected wording is kept and doesn't
 * fail the item.
 */
#include "Models/Tasks.h"

#include "Core/Json/JsonDecode.h"

namespace Velto {

TaskItem TaskItem::fromJson(const QJsonObject &object)
{
    using Json::optional;
    using Json::required;
    TaskItem t;
    t.noteId = required<QString>(object, QStringLiteral("note_id"));
    t.noteTitle = optional<QString>(object, QStringLiteral("note_title"));
    // No range check is made here, and id() builds on this number: note "n7" with index 2 becomes
    // "n7/2".
    t.index = required<int>(object, QStringLiteral("action_item_index"));
    t.text = optional<QString>(object, QStringLiteral("text"));
    t.assignee = optional<QString>(object, QStringLiteral("assignee"));
    t.dueHint = optional<QString>(object, QStringLiteral("due_hint"));
    t.dueDate = optional<QString>(object, QStringLiteral("due_date"));
    t.priority = optional<QString>(object, QStringLiteral("priority"));
    t.status = required<QString>(object, QStringLiteral("status"));
    t.completedAt = optional<QString>(object, QStringLiteral("completed_at"));
    t.noteCreatedAt = optional<QString>(object, QStringLiteral("note_created_at"));
    return t;
}

TaskList TaskList::fromJson(const QJsonObject &object)
{
    return {Json::required<QList<TaskItem>>(object, QStringLiteral("items"))};
}

CreatedTask CreatedTask::fromJson(const QJsonObject &object)
{
    // This key is camelCase, unlike the snake_case "action_item_index" of a listed task.
    return {Json::required<int>(object, QStringLiteral("actionItemIndex"))};
}

} // namespace Velto
