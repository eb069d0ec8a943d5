#include "Features/Settings/Page/SettingsPageHost.h"

#include "Features/Permissions/Permissions.h"
#include "Features/Update/UpdatesGroupModel.h"

namespace Velto {

SettingsPageHost::SettingsPageHost(Deps deps, QObject *parent) : QObject(parent), m_deps(std::move(deps))
{
    if (m_deps.updates)
        m_updatesGroup = new UpdatesGroupModel(m_deps.updates, m_deps.settings, m_deps.clock, versionLabel(), this);
}

SettingsPageHost::~SettingsPageHost() = default;

void SettingsPageHost::setTab(SettingsTab tab)
{
    if (m_deps.setTab)
        m_deps.setTab(tab);
}

} // namespace Velto
