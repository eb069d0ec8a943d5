#pragma once

// What the small task controls show, decided from a task's values alone:
// the badge tones, the priority and status badges, the done box, the note
// chip, the due-date face with its picker, the actions menu and the card's
// text. Pure functions; whatever depends on the date takes the context.

#include "Features/Tasks/TaskLogic.h"
#include "Models/Tasks.h"

#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <optional>

namespace Velto::TaskControls {

/// The five looks of a badge.
enum class Tone { lit, strong, plain, quiet, outline };
/// "lit", "strong", ...
QString toneName(Tone tone);

/// A tone's colours; a transparent colour draws nothing.
struct ToneLook {
    QColor text;
    QColor fill;
    QColor border;
    bool operator==(const ToneLook &) const = default;
};
ToneLook toneLook(Tone tone);

/// One badge: its label, an optional symbol before it, its tone.
struct Badge {
    QString text;
    QString symbol;
    Tone tone = Tone::quiet;
    bool operator==(const Badge &) const = default;
};

/// "high", "medium" and "low" exactly (case counts); anything else shows none.
std::optional<Badge> priorityBadge(const std::optional<QString> &priority);
/// Only the two working statuses show a badge.
std::optional<Badge> statusBadge(const QString &status);

/// The done box's tooltip and accessible name.
QString checkboxTooltip(bool checked);

/// The due-date control's face: a badge, or the "Add due date" invitation.
struct DueFace {
    std::optional<Badge> badge; ///< none: the invitation
    bool operator==(const DueFace &) const = default;
};
DueFace dueFace(const TaskItem &task, const TaskLogic::Context &context);
/// The tone of a due bucket; none (no readable day) is quiet.
Tone dueTone(const std::optional<TaskLogic::Due> &due);
/// Its tooltip, from the raw fields.
QString dueTooltip(const TaskItem &task);

/// The day the picker opens on: the stored day (its first ten characters),
/// else today in the context's zone.
QDate pickerStart(const std::optional<QString> &initial, const TaskLogic::Context &context);
/// The day as the service stores it, "yyyy-MM-dd".
QString dayText(QDate day);

/// One row of the actions menu and what choosing it asks for.
struct MenuRow {
    enum class Kind { action, header, separator };
    enum class Does { nothing, move, setPriority, remove };
    QString title;
    QString symbol;
    Kind kind = Kind::action;
    bool checked = false;
    Does does = Does::nothing;
    /// move: the status; setPriority: the priority (none clears).
    std::optional<QString> value;
    bool operator==(const MenuRow &) const = default;
};
/// The rows for the task as it is now. A ticked row does nothing: choosing
/// the status or priority the task already has calls no action.
QList<MenuRow> actionRows(const TaskItem &task);

/// The card's text element.
struct CardText {
    QString text;
    bool faint = false;  ///< tertiary colour: done or no text
    bool struck = false; ///< done
    bool operator==(const CardText &) const = default;
};
CardText cardText(const TaskItem &task);
/// The assignee the card's avatar shows, trimmed of spaces and tabs; none
/// when nothing is left.
std::optional<QString> avatarName(const std::optional<QString> &assignee);

} // namespace Velto::TaskControls
