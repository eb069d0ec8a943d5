#include "Features/Workspace/WorkspaceStore.h"

#include <QtCore/QPointer>

namespace Velto {

WorkspaceStore::WorkspaceStore(APIClient api, QObject *parent) : QObject(parent), m_api(std::move(api)) {}

QCoro::Task<> WorkspaceStore::load()
{
    QPointer<WorkspaceStore> self(this);
    const APIClient api = m_api;
    const CancelToken token = m_work.token();
    Endpoint<Workspace> endpoint(HTTPMethod::Get, QStringLiteral("/v1/workspaces/current"), Backend::Host::Api, {},
                                 std::nullopt, true);
    std::optional<Workspace> answer;
    bool none = false;
    try {
        answer = co_await api.send(endpoint, token);
    } catch (const Cancelled &) {
        throw;
    } catch (const APIError &e) {
        none = e.kind() == APIError::Kind::Server && (e.status() == 403 || (e.status() == 404 && e.message()));
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    // An answer that lands in the same turn as a reset belongs to the last user.
    token.throwIfCancelled();
    if (answer) {
        self->setCurrent(answer);
        self->setLoaded(true);
    } else if (none) {
        self->setCurrent(std::nullopt);
        self->setLoaded(true);
    }
}

void WorkspaceStore::reset()
{
    m_work = TaskHandle(CancelSource{});
    setCurrent(std::nullopt);
    setLoaded(false);
}

void WorkspaceStore::setCurrent(std::optional<Workspace> workspace)
{
    if (m_current == workspace)
        return;
    m_current = std::move(workspace);
    emit currentChanged();
}

void WorkspaceStore::setLoaded(bool loaded)
{
    if (m_loaded == loaded)
        return;
    m_loaded = loaded;
    emit loadedChanged();
}

} // namespace Velto
