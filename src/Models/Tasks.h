#pragma once

// The task records: one action item of one note as the task list sends it,
// and the answers of the task endpoints. The task list answers in
// snake_case; bodies (Bodies.h) are written in camelCase.

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace Velto {

/// One task: the action item at `index` among its note's action items. A
/// task has no identity of its own: "note/index" names it, and a delete
/// renumbers the later items of the same note. Strict: a required key that
/// is missing, null or of another type fails the item, and so does an
/// optional one of another type; one bad item fails the whole list.
struct TaskItem {
    QString noteId;                       ///< "note_id"
    std::optional<QString> noteTitle;     ///< "note_title"
    int index = 0;                        ///< "action_item_index"
    std::optional<QString> text;          ///< "text"
    std::optional<QString> assignee;      ///< "assignee": free text
    std::optional<QString> dueHint;       ///< "due_hint": free text
    std::optional<QString> dueDate;       ///< "due_date": the first ten characters are the day
    std::optional<QString> priority;      ///< "priority": "high", "medium", "low" or anything
    QString status;                       ///< "status": "open", "in_progress", "in_review", "done" or anything
    std::optional<QString> completedAt;   ///< "completed_at": ISO 8601
    std::optional<QString> noteCreatedAt; ///< "note_created_at": only compared as text

    static TaskItem fromJson(const QJsonObject &object);
    bool operator==(const TaskItem &) const = default;

    /// "<note id>/<index>".
    QString id() const { return noteId + u'/' + QString::number(index); }
};

/// GET /v1/tasks: {"items": [...]}.
struct TaskList {
    QList<TaskItem> items;
    static TaskList fromJson(const QJsonObject &object);
};

/// POST /v1/tasks: {"actionItemIndex": n}, camelCase.
struct CreatedTask {
    int actionItemIndex = 0;
    static CreatedTask fromJson(const QJsonObject &object);
};

} // namespace Velto
