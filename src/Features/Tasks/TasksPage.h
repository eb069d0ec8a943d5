#pragma once

#include "Core/Rows/RowsModel.h"
#include "Features/Tasks/TaskLogic.h"
#include "Features/Tasks/TasksPageRules.h"
#include "Features/Tasks/TasksStore.h"
#include "Models/User.h"

#include <QtCore/QUrl>
#include <QtCore/QAbstractListModel>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace Velto {

class Navigation;
class NotesStore;
class TaskBoard;

namespace Platform {
class Clock;
class UrlOpener;
} // namespace Platform

/// What every Tasks page works with, built once by the root object.
struct TasksPageDeps {
    TasksStore *store = nullptr;
    /// Asked whether it holds a note before the note opens in the app.
    NotesStore *notes = nullptr;
    /// Opens a note the app does not hold on the web.
    Platform::UrlOpener *opener = nullptr;
    Platform::Clock *clock = nullptr;
    /// The signed-in user, none otherwise.
    std::function<std::optional<User>()> user;
    /// The window's navigation: a held note opens on the notes page, with
    /// Tasks as the way back.
    Navigation *navigation = nullptr;
    /// Starts a recording by hand.
    std::function<void()> record;
    /// The web app, where a note the app does not hold opens.
    QUrl webBase;
};

/// The tasks store as the task views know it (the app makes it).
struct TasksStoreForeign {
    Q_GADGET
    QML_FOREIGN(Velto::TasksStore)
    QML_NAMED_ELEMENT(TasksStore)
    QML_UNCREATABLE("The app makes the tasks store.")
};

/// The services of the Tasks page: the store, the signed-in user, the
/// clock that makes "now", opening a task's note and recording.
class TasksPageHost : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(Velto::TasksStore *store READ store CONSTANT)
public:
    explicit TasksPageHost(TasksPageDeps deps, QObject *parent = nullptr);

    TasksStore *store() const { return m_deps.store; }
    std::optional<User> user() const;
    TaskLogic::Context context() const;

    /// In the app when the notes store holds the note, else its web page.
    Q_INVOKABLE void openNote(const QString &noteId);
    Q_INVOKABLE void record();

signals:
    /// The signed-in user changed.
    void userChanged();

private:
    TasksPageDeps m_deps;
};

/// The list's rows, section headers and tasks, keyed by section and task
/// id. A new list changes only what differs: rows that went are removed
/// and new ones inserted in runs, a row whose values changed is updated in
/// place, so an edit redraws its own row and no other.
class TaskListRows : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        RowKeyRole,
        SectionRole,
        LabelRole,
        CountRole,
        ByMeetingRole,
        FirstSectionRole,
        TaskRole,
        TaskIdRole,
        FirstRole,
        LastRole,
    };
    using QAbstractListModel::QAbstractListModel;

    const QList<TasksPageRules::Row> &rows() const { return m_rows; }
    void setRows(QList<TasksPageRules::Row> next);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<TasksPageRules::Row> m_rows;
};

/// The Tasks page's own state and what it shows: the mode, the assignee
/// filter with its options and tiles, the list's filters, which list state
/// shows and its rows, and the tasks the board shows. It lives as long as
/// the page, so every visit starts from the defaults, and it loads the list
/// when it is given its host.
class TasksPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *host READ hostObject WRITE setHostObject NOTIFY hostChanged)
    Q_PROPERTY(Velto::TasksStore *store READ store NOTIFY hostChanged)
    Q_PROPERTY(QStringList modes READ modes CONSTANT)
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(bool listMode READ listMode NOTIFY modeChanged)
    Q_PROPERTY(QString assignee READ assignee WRITE setAssignee NOTIFY assigneeChanged)
    Q_PROPERTY(QVariantList assigneeOptions READ assigneeOptions NOTIFY tasksChanged)
    /// The number tiles (roles symbol, label, value, hint and progress; the
    /// last two null when a tile has none).
    Q_PROPERTY(QAbstractListModel *tiles READ tilesModel CONSTANT)
    Q_PROPERTY(bool loaded READ loaded NOTIFY tasksChanged)
    Q_PROPERTY(bool adding READ adding WRITE setAdding NOTIFY addingChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY filtersChanged)
    Q_PROPERTY(QString priority READ priority WRITE setPriority NOTIFY filtersChanged)
    Q_PROPERTY(QString group READ group NOTIFY filtersChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY filtersChanged)
    /// The search field's clear button: any text, spaces included.
    Q_PROPERTY(bool clearable READ clearable NOTIFY filtersChanged)
    Q_PROPERTY(QVariantList statusOptions READ statusOptions CONSTANT)
    Q_PROPERTY(QVariantList priorityOptions READ priorityOptions CONSTANT)
    Q_PROPERTY(QVariantList groupOptions READ groupOptions CONSTANT)
    /// "error", "list", "noTasks" or "noMatch".
    Q_PROPERTY(QString listState READ listState NOTIFY listChanged)
    /// The card in place of the list: {symbol, title, line, action}.
    Q_PROPERTY(QVariantMap stateCard READ stateCard NOTIFY listChanged)
    /// The list itself shows (its filter row and rows, or no match).
    Q_PROPERTY(bool showsFilters READ showsFilters NOTIFY listChanged)
    Q_PROPERTY(QAbstractListModel *rows READ rowsModel CONSTANT)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
public:
    explicit TasksPageModel(QObject *parent = nullptr);

    QObject *hostObject() const;
    void setHostObject(QObject *host);
    void setHost(TasksPageHost *host);

    static QStringList modes();
    QString mode() const { return m_mode; }
    void setMode(const QString &mode);
    bool listMode() const { return m_mode == u"List"; }
    QString assignee() const { return m_assignee; }
    void setAssignee(const QString &assignee);
    QVariantList assigneeOptions() const;
    QAbstractListModel *tilesModel() { return &m_tiles; }
    bool loaded() const;
    bool adding() const { return m_adding; }
    void setAdding(bool adding);

    const TasksPageRules::ListFilters &filters() const { return m_filters; }
    QString status() const { return m_filters.status; }
    void setStatus(const QString &status);
    QString priority() const { return m_filters.priority; }
    void setPriority(const QString &priority);
    QString group() const { return TaskLogic::rawValue(m_filters.group); }
    /// The grouping pill's pick: an unknown id groups by meeting.
    Q_INVOKABLE void pickGroup(const QString &id);
    QString query() const { return m_filters.query; }
    void setQuery(const QString &query);
    bool clearable() const { return !m_filters.query.isEmpty(); }
    static QVariantList statusOptions();
    static QVariantList priorityOptions();
    static QVariantList groupOptions();
    /// Status, priority and search back to their defaults; the grouping stays.
    Q_INVOKABLE void clearFilters();
    Q_INVOKABLE static bool filtersOnOneLine(double width);

    QString listState() const { return TasksPageRules::listStateName(m_listState); }
    TasksPageRules::ListState state() const { return m_listState; }
    QVariantMap stateCard() const;
    bool showsFilters() const;
    /// The state card's button: Retry, Record or Clear filters.
    Q_INVOKABLE void runStateAction();
    TaskListRows *rows() const { return m_rows; }
    QAbstractListModel *rowsModel() const { return m_rows; }
    /// The tasks the assignee filter keeps: the tiles', the board's and the list's.
    const QList<TaskItem> &tasks() const { return m_tasks; }
    QString lastError() const;

    /// The board shows the page's tasks from now on.
    Q_INVOKABLE void attachBoard(QObject *board);
    Q_INVOKABLE void load();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void clearError();
    Q_INVOKABLE void openNote(const QString &noteId);
    Q_INVOKABLE void record();

signals:
    void hostChanged();
    void modeChanged();
    void assigneeChanged();
    void tasksChanged();
    void addingChanged();
    void filtersChanged();
    void listChanged();
    void lastErrorChanged();

private:
    void refresh();
    void refreshList();
    TasksStore *store() const;

    QPointer<TasksPageHost> m_host;
    QPointer<TaskBoard> m_board;
    QString m_mode = QStringLiteral("Kanban");
    QString m_assignee = QString::fromUtf16(TasksPageRules::kAllAssignees);
    bool m_adding = false;
    TasksPageRules::ListFilters m_filters;
    QList<TaskItem> m_tasks;
    QList<TasksPageRules::Option> m_options;
    RowsModel<TasksPageRules::Tile> m_tiles{{
        {"symbol", [](const TasksPageRules::Tile &t) { return QVariant(t.symbol); }},
        {"label", [](const TasksPageRules::Tile &t) { return QVariant(t.label); }},
        {"value", [](const TasksPageRules::Tile &t) { return QVariant(t.value); }},
        {"hint", [](const TasksPageRules::Tile &t) { return t.hint ? QVariant(*t.hint) : QVariant(); }},
        {"progress", [](const TasksPageRules::Tile &t) { return t.progress ? QVariant(*t.progress) : QVariant(); }},
    }};
    TasksPageRules::ListState m_listState = TasksPageRules::ListState::noTasks;
    TaskListRows *m_rows = nullptr;
};

} // namespace Velto
