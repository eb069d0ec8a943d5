#pragma once

#include "Core/Rows/RowsModel.h"
#include "Features/Tasks/BoardRules.h"
#include "Features/Tasks/TasksStore.h"
#include "Models/Tasks.h"
#include "Platform/Cursor/CursorStack.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QPointer>
#include <QtCore/QPointF>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>

namespace Velto {

/// Where the pointer is while a card is carried. Only the floating card
/// reads it, and the same point again tells nobody.
class BoardPointer : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QPointF at READ at NOTIFY atChanged)
public:
    using QObject::QObject;
    QPointF at() const { return m_at; }
    void setAt(QPointF at);
signals:
    void atChanged();

private:
    QPointF m_at;
};

/// One status lane: its rows (cards and the gap) as a list model. A new
/// list of rows changes only the rows that differ: a card whose task did
/// not change is neither rebuilt nor redrawn.
class BoardLane : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString laneId READ laneId CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QColor dot READ dot CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY countChanged)
    Q_PROPERTY(bool targeted READ targeted NOTIFY targetedChanged)
public:
    enum Role { KeyRole = Qt::UserRole + 1, GapRole, TaskRole, TaskIdRole, DimmedRole, GapHeightRole };

    BoardLane(QString id, QString label, QObject *parent = nullptr);

    QString laneId() const { return m_id; }
    QString label() const { return m_label; }
    /// The lane's colour mark.
    QColor dot() const;
    /// Cards shown; the gap does not count.
    int count() const;
    bool empty() const { return m_entries.isEmpty(); }
    bool targeted() const { return m_targeted; }
    const QList<BoardRules::Entry> &entries() const { return m_entries; }

    void setEntries(const QList<BoardRules::Entry> &entries);
    void setTargeted(bool targeted);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();
    void targetedChanged();
    /// The lane's frame moved: its cards measure themselves again.
    void moved();

private:
    QString m_id;
    QString m_label;
    QList<BoardRules::Entry> m_entries;
    bool m_targeted = false;
};

/// The task board's state: the tasks in four lanes, the frames the views
/// measured (kept here unobserved, so measuring redraws nothing), and the
/// drag. A drop is one TasksStore::move with the carried task's own copy;
/// the lanes change only at a pick-up, when the drop place changes, and at
/// the drop. The closed hand is pushed at pick-up and popped at the drop,
/// or by the check that runs after a gesture ended without one (one the
/// system cancelled).
class TaskBoard : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TaskBoardModel)
    Q_PROPERTY(QObject *store READ storeObject WRITE setStoreObject NOTIFY storeChanged)
    Q_PROPERTY(QObject *cursors READ cursorsObject WRITE setCursorsObject NOTIFY cursorsChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY widthChanged)
    /// The lanes in rows, as the board stands them (role lanes, the lane
    /// ids of one row in order).
    Q_PROPERTY(QAbstractListModel *rows READ rowsModel CONSTANT)
    Q_PROPERTY(QList<QObject *> lanes READ lanes CONSTANT)
    Q_PROPERTY(Velto::BoardPointer *pointer READ pointer CONSTANT)
    Q_PROPERTY(bool dragging READ dragging NOTIFY dragChanged)
    Q_PROPERTY(QVariantMap dragTask READ dragTask NOTIFY dragChanged)
    Q_PROPERTY(QSizeF dragSize READ dragSize NOTIFY dragChanged)
    Q_PROPERTY(QSizeF dragGrab READ dragGrab NOTIFY dragChanged)
public:
    explicit TaskBoard(QObject *parent = nullptr);
    ~TaskBoard() override;

    TasksStore *store() const { return m_store; }
    void setStore(TasksStore *store);
    QObject *storeObject() const;
    void setStoreObject(QObject *store);
    QObject *cursorsObject() const;
    void setCursorsObject(QObject *cursors);
    void setCursors(Platform::CursorStack *cursors);

    /// The tasks shown, in order; by default the store's.
    const QList<TaskItem> &tasks() const { return m_tasks; }
    /// Shows these instead of following the store (a filtered page).
    void setTasks(QList<TaskItem> tasks);

    double width() const { return m_width; }
    void setWidth(double width);
    QAbstractListModel *rowsModel() { return &m_rows; }
    QList<QObject *> lanes() const;
    Q_INVOKABLE Velto::BoardLane *lane(const QString &id) const;
    BoardPointer *pointer() const { return m_pointer; }
    bool dragging() const { return m_drag.has_value(); }
    QVariantMap dragTask() const;
    QSizeF dragSize() const;
    QSizeF dragGrab() const;
    const std::optional<BoardRules::CardDrag> &drag() const { return m_drag; }
    const BoardRules::Geometry &geometry() const { return m_geometry; }

    // Frames in the board's coordinates, written by the views. A view that
    // goes forgets only what it wrote itself (`by`): its successor under the
    // same key may have written first, as views are destroyed late.
    Q_INVOKABLE void recordLane(const QString &lane, const QRectF &frame);
    Q_INVOKABLE void recordCard(const QString &lane, const QString &taskId, const QRectF &frame, QObject *by = nullptr);
    Q_INVOKABLE void forgetCard(const QString &lane, const QString &taskId, QObject *by = nullptr);
    Q_INVOKABLE void recordGap(const QString &lane, const QRectF &frame, QObject *by = nullptr);
    Q_INVOKABLE void forgetGap(const QString &lane, QObject *by = nullptr);

    /// One change of the board's drag gesture, begun at `start`.
    Q_INVOKABLE void dragged(QPointF start, QPointF current);
    /// The gesture ended at `at` (the button released).
    Q_INVOKABLE void ended(QPointF at);
    /// The gesture is active or not; going inactive checks, on a later
    /// turn of the main loop, for a drag that no end cleared.
    Q_INVOKABLE void setPressing(bool pressing);

signals:
    void storeChanged();
    void cursorsChanged();
    void widthChanged();
    void dragChanged();

private:
    void follow();
    void setDrag(std::optional<BoardRules::CardDrag> drag);
    void letGo(const std::optional<BoardRules::Slot> &slot);
    void relayout();

    QPointer<TasksStore> m_store;
    QPointer<Platform::CursorStack> m_cursors;
    bool m_followsStore = true;
    QList<TaskItem> m_tasks;
    double m_width = 0;
    RowsModel<QStringList> m_rows{{{"lanes", [](const QStringList &lanes) { return QVariant(lanes); }}}};
    std::array<BoardLane *, 4> m_lanes{};
    BoardPointer *m_pointer = nullptr;
    BoardRules::Geometry m_geometry;
    /// Which view wrote each card's and gap's frame.
    QHash<QString, const QObject *> m_cardWriters;
    QHash<QString, const QObject *> m_gapWriters;
    std::optional<BoardRules::CardDrag> m_drag;
    bool m_pressing = false;
    /// The closed hand is pushed (balanced with exactly one pop).
    bool m_handShown = false;
};

} // namespace Velto
