#pragma once

#include "Backend/APIClient.h"
#include "Core/Async/Tasks.h"
#include "Features/Workspace/Workspace.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <optional>

namespace Velto {

/// The current workspace. Members, seats, invitations and member notes are
/// not built yet; load() and reset() are what the sidebar and the sign-in
/// and sign-out steps use.
class WorkspaceStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(bool inWorkspace READ inWorkspace NOTIFY currentChanged)
    /// The user's role in the workspace; empty outside one.
    Q_PROPERTY(QString role READ role NOTIFY currentChanged)
public:
    explicit WorkspaceStore(APIClient api, QObject *parent = nullptr);

    std::optional<Workspace> current() const { return m_current; }
    bool inWorkspace() const { return m_current.has_value(); }
    QString role() const { return m_current ? m_current->role : QString(); }
    bool loaded() const { return m_loaded; }

    /// Asks which workspace the user is in. A 403, or a 404 with the
    /// service's message, means none; other failures change nothing. Runs
    /// under the store's work handle: a reset() while it waits makes it throw
    /// Cancelled and change nothing.
    QCoro::Task<> load();
    /// Cancels the store's work and forgets the workspace (sign-out, change
    /// of user).
    void reset();

signals:
    void currentChanged();
    void loadedChanged();

private:
    void setCurrent(std::optional<Workspace> workspace);
    void setLoaded(bool loaded);

    APIClient m_api;
    std::optional<Workspace> m_current;
    bool m_loaded = false;
    /// The current user's work; reset() replaces it, which cancels it.
    TaskHandle m_work{CancelSource{}};
};

} // namespace Velto
