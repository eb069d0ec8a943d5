#pragma once

#include "Core/Async/Tasks.h"
#include "Features/Workspace/WorkspaceStore.h"
#include "Models/DateLabels.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

namespace Velto {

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
    /// [{symbol, label, value, hint}], hint null when there is none.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    /// "loading", "empty" or "list".
    Q_PROPERTY(QString notesState READ notesState NOTIFY changed)
    /// [{id, initials, title, detail, date, last}].
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    /// The store's last error, or null: the dashboard shows no notices.
    Q_PROPERTY(QVariant errorLine READ errorLine NOTIFY changed)
public:
    explicit AdminView(QObject *parent = nullptr);
    ~AdminView() override;

    WorkspaceStore *store() const { return m_store; }
    void setStore(WorkspaceStore *store);
    /// Dates of the rows are read in this locale and zone (tests pin them).
    void setDateContext(DateLabels::Context context) { m_dates = std::move(context); }

    QString state() const;
    QString title() const;
    QString subtitle() const;
    QVariantList tiles() const;
    QString notesState() const;
    QVariantList rows() const;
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
    QPointer<WorkspaceStore> m_store;
    std::optional<DateLabels::Context> m_dates;
    TaskHandle m_showing;
};

} // namespace Velto
