#include "Features/Settings/Page/SettingsPageHost.h"

#include "Features/Permissions/Permissions.h"

namespace Velto {

SettingsPageHost::SettingsPageHost(Deps deps, QObject *parent) : QObject(parent), m_deps(std::move(deps)) {}

SettingsPageHost::~SettingsPageHost() = default;

QString SettingsPageHost::shareHidingNote() const
{
    if (m_deps.shareHidingWorks)
        return {};
    return QStringLiteral("Does nothing on Linux: screen shares show every window.");
}

void SettingsPageHost::setTab(SettingsTab tab)
{
    if (m_deps.setTab)
        m_deps.setTab(tab);
}

} // namespace Velto

#include "moc_SettingsPageHost.cpp"
