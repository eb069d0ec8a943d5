#pragma once

#include "Core/Async/Tasks.h"
#include "Features/Workspace/Pages/PageTiles.h"
#include "Features/Workspace/WorkspaceStore.h"
#include "Models/DateLabels.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

namespace Velto {

/// One member note of the dashboard's list.
struct AdminNoteRow {
    QString noteId;
    QString initials;
    QString title;
    /// The owner, then the length when the note has one.
    QString detail;
    QString date;
    /// The list's last row (no rule under it).
    bool last = false;
    bool operator==(const AdminNoteRow &) const = default;
};

/// What the admin dashboard shows over the shared workspace store: its
/// gate (owners and admins only), the three tiles, the members' notes and
/// the error line. Opening a note is the app's (it signals `open`).
class AdminView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Velto::WorkspaceStore *store READ store WRITE setStore NOTIFY changed)
    /// "health", "adminsOnly" or "loading".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    /// The figure tiles (roles symbol, label, value, hint).
    Q_PROPERTY(QAbstractListModel *tiles READ tilesModel CONSTANT)
    /// "loading", "empty" or "list".
    Q_PROPERTY(QString notesState READ notesState NOTIFY changed)
    /// The members' notes (roles noteId, initials, title, detail, date, last).
    Q_PROPERTY(QAbstractListModel *rows READ rowsModel CONSTANT)
    /// The store's last error, or null: the dashboard shows no notices.
    Q_PROPERTY(QVariant errorLine READ errorLine NOTIFY changed)
public:
    explicit AdminView(QObject *parent = nullptr);
    ~AdminView() override;

    WorkspaceStore *store() const { return m_store; }
    void setStore(WorkspaceStore *store);
    /// Dates of the rows are read in this locale and zone (tests pin them).
    void setDateContext(DateLabels::Context context);

    QString state() const;
    QString title() const;
    QString subtitle() const;
    QList<PageTile> tiles() const;
    QAbstractListModel *tilesModel() { return &m_tiles; }
    QString notesState() const;
    QList<AdminNoteRow> rows() const;
    QAbstractListModel *rowsModel() { return &m_rows; }
    QVariant errorLine() const;

    /// The owner, then " · " and the length when the note has one.
    static QString detail(const MemberNote &note);

    /// The page came on screen: loads the workspace, then the members'
    /// notes. The task ends when the view goes.
    Q_INVOKABLE void show();
    /// The error line was dismissed.
    Q_INVOKABLE void dismissError();
    /// A row was clicked: asks the app to open that note.
    Q_INVOKABLE void choose(const QString &noteId);

signals:
    void changed();
    /// Open this member note on the notes page, with the dashboard as the
    /// way back.
    void open(const QString &noteId);

private:
    void refreshRows();

    QPointer<WorkspaceStore> m_store;
    std::optional<DateLabels::Context> m_dates;
    TaskHandle m_showing;
    PageTileRows m_tiles;
    RowsModel<AdminNoteRow> m_rows{{
        {"noteId", [](const AdminNoteRow &r) { return QVariant(r.noteId); }},
        {"initials", [](const AdminNoteRow &r) { return QVariant(r.initials); }},
        {"title", [](const AdminNoteRow &r) { return QVariant(r.title); }},
        {"detail", [](const AdminNoteRow &r) { return QVariant(r.detail); }},
        {"date", [](const AdminNoteRow &r) { return QVariant(r.date); }},
        {"last", [](const AdminNoteRow &r) { return QVariant(r.last); }},
    }};
};

} // namespace Velto
