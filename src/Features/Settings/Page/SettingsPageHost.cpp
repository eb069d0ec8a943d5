/*
 * Passes the selected tab between the settings page and the window's navigation: setTab() only
 * forwards the choice, and tabChanged comes back through the navigation's own signal.
 */
#include "Features/Settings/Page/SettingsPageHost.h"

#include "Features/Permissions/Permissions.h"

namespace Velto {

SettingsPageHost::SettingsPageHost(Deps deps, QObject *parent) : QObject(parent), m_deps(std::move(deps))
{
    if (m_deps.navigation)
        connect(m_deps.navigation, &Navigation::settingsTabChanged, this, &SettingsPageHost::tabChanged);
}

SettingsPageHost::~SettingsPageHost() = default;

QString SettingsPageHost::shareHidingNote() const
{
    // Empty where hiding works, so the note appears only beside switches without effect.
    if (m_deps.shareHidingWorks)
        return {};
    return QStringLiteral("Does nothing on Linux: screen shares show every window.");
}

void SettingsPageHost::setTab(SettingsTab tab)
{
    if (m_deps.navigation)
        m_deps.navigation->setSettingsTab(tab);
}

} // namespace Velto

#include "moc_SettingsPageHost.cpp"
