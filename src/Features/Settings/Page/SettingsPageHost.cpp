#include "Features/Settings/Page/SettingsPageHost.h"

#include "Features/Permissions/Permissions.h"

namespace Velto {

SettingsPageHost::SettingsPageHost(Deps deps, QObject *parent) : QObject(parent), m_deps(std::move(deps)) {}

SettingsPageHost::~SettingsPageHost() = default;

void SettingsPageHost::setTab(SettingsTab tab)
{
    if (m_deps.setTab)
        m_deps.setTab(tab);
}

} // namespace Velto

#include "moc_SettingsPageHost.cpp"
