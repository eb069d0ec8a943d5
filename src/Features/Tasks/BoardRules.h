#pragma once

// The task board's rules: how many lanes stand in a row, which lane lies
// under the pointer, where a carried card would land and what each lane
// shows meanwhile. Pure functions over the frames the views measured, all
// in the board's own coordinates.

#include "Models/Tasks.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto::BoardRules {

/// Four lanes a row from 840 wide, or while the width is not known (0);
/// two below.
int lanesPerRow(double width);
/// The lane ids in rows.
QList<QStringList> rows(double width);

/// The lane a task sits in: its status when that names a lane, else "open".
/// A status of the service's own ("Done", "blocked") counts as open in the
/// page's numbers, so its card stands in the To Do lane with the others.
QString laneOf(const TaskItem &task);

/// Frames of lanes (by lane id), cards (by cardKey) and gaps (by lane id).
/// Keys name lanes and tasks, never positions, so a frame never speaks for
/// another card while lanes reorder.
struct Geometry {
    QHash<QString, QRectF> lanes;
    QHash<QString, QRectF> cards;
    QHash<QString, QRectF> gaps;
};
/// "lane|note/index".
QString cardKey(const QString &lane, const QString &taskId);

/// Where a dropped card lands: in front of `before` (a task id), or at the
/// end of the lane without it.
struct Slot {
    QString lane;
    std::optional<QString> before;
    bool operator==(const Slot &) const = default;
};

/// The drag in progress.
struct CardDrag {
    TaskItem task;            ///< a copy taken at pick-up
    QSizeF size;              ///< the card's size then
    QSizeF grab;              ///< the pick-up point from the card's top-left
    std::optional<Slot> slot; ///< the place shown; none over no lane
    bool operator==(const CardDrag &) const = default;
};

/// The lane under `at`: rows by their tops (rounded), up to 12 above the
/// first row and anything below the last; the horizontally nearest lane of
/// the row within 40 (ties to the earlier lane).
std::optional<QString> laneID(QPointF at, const QHash<QString, QRectF> &lanes);

/// The drop place for `at`. Over the open gap the current slot holds.
std::optional<Slot> slot(QPointF at, const CardDrag &drag, const QList<TaskItem> &tasks, const Geometry &geometry);

/// The card a gesture that began at `start` picks up: the first task (in
/// the order given) whose recorded card frame holds the point.
struct Pick {
    TaskItem task;
    QRectF frame;
};
std::optional<Pick> pickUp(QPointF start, const QList<TaskItem> &tasks, const Geometry &geometry);

/// One row of a lane: a card (dimmed while it is the card carried over no
/// lane) or the gap where the carried card would land.
struct Entry {
    enum class Kind { card, gap };
    Kind kind = Kind::card;
    TaskItem task;
    bool dimmed = false;
    double height = 0; ///< a gap's height
    /// The task id, or "gap".
    QString id() const { return kind == Kind::gap ? QStringLiteral("gap") : task.id(); }
    bool operator==(const Entry &) const = default;
};
/// The rows of `lane` holding `tasks` (that lane's, in order) with `drag`.
QList<Entry> entries(const QString &lane, const QList<TaskItem> &tasks, const std::optional<CardDrag> &drag);

} // namespace Velto::BoardRules
