#pragma once

#include "Features/Tasks/TaskControls.h"
#include "Models/Tasks.h"

#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace Velto {

/// The task controls' rules for the views, and the store calls of a card.
/// A task travels through QML as a map of its fields (absent fields left
/// out) and comes back whole, so every action hands the store the view's
/// own copy of its task, never a row number.
class TaskViews : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit TaskViews(QObject *parent = nullptr);

    static QVariantMap toMap(const TaskItem &task);
    static TaskItem fromMap(const QVariantMap &map);

    /// {text, fill, border} of a tone ("lit", "strong", ...).
    Q_INVOKABLE static QVariantMap toneLook(const QString &tone);
    /// {text, symbol, tone}, or an empty map for no badge.
    Q_INVOKABLE static QVariantMap priorityBadge(const QVariant &priority);
    Q_INVOKABLE static QVariantMap statusBadge(const QString &status);
    Q_INVOKABLE static QString checkboxTooltip(bool checked);
    Q_INVOKABLE static QString noteChipTitle(const QVariant &title);
    /// The due face now: a badge map, or an empty map for the invitation.
    Q_INVOKABLE static QVariantMap dueFace(const QVariantMap &task);
    Q_INVOKABLE static QString dueTooltip(const QVariantMap &task);
    /// {year, month (1-12), day} the picker opens on, in the local zone.
    Q_INVOKABLE static QVariantMap pickerStart(const QVariant &initial);
    /// "yyyy-MM-dd" of a calendar day (month 1-12).
    Q_INVOKABLE static QString dayText(int year, int month, int day);
    /// The actions menu: {title, symbol, kind, checked, does, value}.
    Q_INVOKABLE static QVariantList actionRows(const QVariantMap &task);
    /// {text, faint, struck}.
    Q_INVOKABLE static QVariantMap cardText(const QVariantMap &task);
    /// The avatar's name, empty for none.
    Q_INVOKABLE static QString avatarName(const QVariantMap &task);

    // A card's changes, handed to the store (a TasksStore) with its task.
    Q_INVOKABLE static void move(QObject *store, const QVariantMap &task, const QString &status);
    Q_INVOKABLE static void setPriority(QObject *store, const QVariantMap &task, const QVariant &priority);
    Q_INVOKABLE static void setDueDate(QObject *store, const QVariantMap &task, const QVariant &day);
    Q_INVOKABLE static void remove(QObject *store, const QVariantMap &task);
    /// Loads the store's list (a page shown).
    Q_INVOKABLE static void load(QObject *store);
    Q_INVOKABLE static void clearError(QObject *store);

    static QVariantMap badgeMap(const std::optional<TaskControls::Badge> &badge);
};

} // namespace Velto
