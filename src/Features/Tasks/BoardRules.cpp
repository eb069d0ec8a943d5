/*
 * Works out lane rows and drop places from task lists and measured frames, keeping nothing between
 * calls. A drag starts with pickUp; pointer moves then go through slot, which asks laneID for the
 * lane and compares card centres, and entries turns the result into the rows a lane shows. Tasks
 * must come in their shown order, since slot takes the first card whose centre lies below the
 * pointer.
 */
#include "Features/Tasks/BoardRules.h"

#include "Features/Tasks/TaskLogic.h"

#include <cmath>

namespace Velto::BoardRules {

namespace {

constexpr double kWideBoard = 840;
constexpr double kAboveFirstRow = 12;
constexpr double kSideways = 40;

double distanceX(double x, const QRectF &frame)
{
    if (x < frame.left())
        return frame.left() - x;
    if (x > frame.right())
        return x - frame.right();
    return 0;
}

} // namespace

int lanesPerRow(double width)
{
    return width == 0 || width >= kWideBoard ? 4 : 2;
}

QList<QStringList> rows(double width)
{
    const int per = lanesPerRow(width);
    QList<QStringList> out;
    for (const TaskLogic::Lane &lane : TaskLogic::lanes()) {
        if (out.isEmpty() || out.last().size() == per)
            out.append(QStringList());
        out.last().append(lane.id);
    }
    return out;
}

QString laneOf(const TaskItem &task)
{
    for (const TaskLogic::Lane &lane : TaskLogic::lanes())
        if (lane.id == task.status)
            return task.status;
    return TaskLogic::lanes().first().id;
}

QString cardKey(const QString &lane, const QString &taskId)
{
    return lane + u'|' + taskId;
}

std::optional<QString> laneID(QPointF at, const QHash<QString, QRectF> &lanes)
{
    struct Placed {
        const QString *id;
        QRectF frame;
        double top;
    };
    QList<Placed> placed;
    for (const TaskLogic::Lane &lane : TaskLogic::lanes()) {
        const auto it = lanes.constFind(lane.id);
        // Rounded tops let lanes a fraction apart count as one row: 99.8 and 100.2 both become
        // 100. A lane without a recorded frame is left out.
        if (it != lanes.constEnd())
            placed.append({&lane.id, *it, std::round(it->top())}); // std::round: halves away from zero
    }
    if (placed.isEmpty())
        return std::nullopt;
    double first = placed.first().top;
    for (const Placed &p : placed)
        first = std::min(first, p.top);
    if (at.y() < first - kAboveFirstRow)
        return std::nullopt;
    // The greatest row top not below the point; the first row when the
    // point is just above it.
    double row = first;
    // With row tops at 100 and 500, a y from 88 up to just below 500 gives the first row and 500
    // or more the second, so the space between rows belongs to the row above.
    for (const Placed &p : placed)
        if (p.top <= at.y() && p.top > row)
            row = p.top;
    const Placed *best = nullptr;
    double bestDistance = 0;
    for (const Placed &p : placed) {
        if (p.top != row)
            continue;
        const double d = distanceX(at.x(), p.frame);
        // The strict comparison keeps the earlier lane on a tie: between lanes ending at 300 and
        // starting at 316, x 308 is 8 from both.
        if (!best || d < bestDistance) {
            best = &p;
            bestDistance = d;
        }
    }
    if (!best || bestDistance > kSideways)
        return std::nullopt;
    return *best->id;
}

std::optional<Slot> slot(QPointF at, const CardDrag &drag, const QList<TaskItem> &tasks, const Geometry &geometry)
{
    const std::optional<QString> lane = laneID(at, geometry.lanes);
    if (!lane)
        return std::nullopt;
    // The open gap pushes cards aside, so comparing centres again could pick another place.
    // Holding the slot while the pointer is in its gap keeps it from flickering.
    if (drag.slot && drag.slot->lane == *lane) {
        const auto gap = geometry.gaps.constFind(*lane);
        if (gap != geometry.gaps.constEnd() && gap->contains(at))
            return drag.slot;
    }
    // Once per pointer move over lanes of hundreds of cards: the key is
    // built in one buffer and a task's id only for the card that wins.
    QString key = *lane + u'|';
    key.reserve(key.size() + 48);
    const qsizetype stem = key.size();
    for (const TaskItem &task : tasks) {
        if (laneOf(task) != *lane || (task.index == drag.task.index && task.noteId == drag.task.noteId))
            continue;
        key.truncate(stem);
        // Must spell the same key as cardKey does with the task's id, or no card frame would be
        // found.
        key += task.noteId;
        key += u'/';
        key += QString::number(task.index);
        const auto frame = geometry.cards.constFind(key);
        if (frame == geometry.cards.constEnd())
            continue;
        // A card from y 100 to 160 has its centre at 130: at 129 the drop goes in front of it, at
        // 130 the search moves on to the next card.
        if (at.y() < frame->center().y())
            return Slot{*lane, task.id()};
    }
    return Slot{*lane, std::nullopt};
}

std::optional<Pick> pickUp(QPointF start, const QList<TaskItem> &tasks, const Geometry &geometry)
{
    for (const TaskItem &task : tasks) {
        const auto frame = geometry.cards.constFind(cardKey(laneOf(task), task.id()));
        if (frame != geometry.cards.constEnd() && frame->contains(start))
            return Pick{task, *frame};
    }
    return std::nullopt;
}

QList<Entry> entries(const QString &lane, const QList<TaskItem> &tasks, const std::optional<CardDrag> &drag)
{
    QList<Entry> out;
    if (drag && drag->slot) {
        const QString dragged = drag->task.id();
        for (const TaskItem &task : tasks)
            if (task.id() != dragged)
                out.append({Entry::Kind::card, task});
        if (drag->slot->lane == lane) {
            // The gap goes last when there is no card to stand before, or when that card is no
            // longer in the lane.
            qsizetype at = out.size();
            if (drag->slot->before)
                for (qsizetype i = 0; i < out.size(); ++i)
                    if (out[i].task.id() == *drag->slot->before) {
                        at = i;
                        break;
                    }
            out.insert(at, {Entry::Kind::gap, {}, false, drag->size.height()});
        }
        return out;
    }
    // Without a slot no gap is made: the carried card keeps its row, so the lane's order doesn't
    // change.
    const std::optional<QString> dragged = drag ? std::optional(drag->task.id()) : std::nullopt;
    for (const TaskItem &task : tasks)
        out.append({Entry::Kind::card, task, dragged && task.id() == *dragged});
    return out;
}

} // namespace Velto::BoardRules
