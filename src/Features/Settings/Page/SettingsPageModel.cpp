/*
 * Turns the host's selected tab, Spotter access and the permission state into the rail's rows and
 * the pane's name. Signals from these sources feed changed(), which rebuilds the rows. setHost()
 * comes first: it makes the permissions holder and wires the signals, after which show() starts
 * polling and the dictation refresh, and leave() ends both. Without a host, show() and select() do
 * nothing.
 */
#include "Features/Settings/Page/SettingsPageModel.h"

#include "Features/Permissions/Permissions.h"
#include "Features/Settings/Page/SettingsPageHost.h"

#include <QtCore/QVariantMap>

namespace Velto {

SettingsPageModel::SettingsPageModel(QObject *parent) : QObject(parent)
{
    // Connected before anyone outside can be, so the rail is already rebuilt when later direct
    // listeners of changed() run.
    connect(this, &SettingsPageModel::changed, this, [this] { m_rail.setRows(sectionRows()); });
    // With no host yet this gives four rows, without Spotter, and General is both selected and
    // badged.
    m_rail.setRows(sectionRows());
}

// Defined here because destroying the unique_ptr needs the full Permissions type, which the header
// only declares.
SettingsPageModel::~SettingsPageModel() = default;

QList<SettingsTab> SettingsPageModel::sections(bool spotterAllowed)
{
    QList<SettingsTab> out;
    for (SettingsTab tab : allSettingsTabs()) {
        if (tab != SettingsTab::spotter || spotterAllowed)
            out << tab;
    }
    return out;
}

QSet<SettingsTab> SettingsPageModel::badges(bool allDone)
{
    return allDone ? QSet<SettingsTab>() : QSet<SettingsTab>{SettingsTab::general};
}

SettingsTab SettingsPageModel::pane(SettingsTab tab, bool spotterAllowed)
{
    return tab == SettingsTab::spotter && !spotterAllowed ? SettingsTab::general : tab;
}

void SettingsPageModel::setHost(SettingsPageHost *host)
{
    if (m_host == host)
        return;
    if (m_host)
        disconnect(m_host, nullptr, this, nullptr);
    // Has to run while m_permissions is still the old holder, so that its polling stops before it
    // is replaced; the new one isn't polled until show().
    leave();
    m_host = host;
    // A page made anew starts from a holder that has read nothing yet.
    m_permissions = host && host->deps().makePermissions ? host->deps().makePermissions() : nullptr;
    if (m_host) {
        connect(m_host, &SettingsPageHost::tabChanged, this, &SettingsPageModel::changed);
        connect(m_host, &SettingsPageHost::spotterAllowedChanged, this, &SettingsPageModel::changed);
    }
    if (m_permissions)
        connect(m_permissions.get(), &Permissions::grantsChanged, this, &SettingsPageModel::changed);
    emit hostChanged();
    emit changed();
}

QList<SettingsTab> SettingsPageModel::sections() const
{
    return sections(m_host && m_host->spotterAllowed());
}

QSet<SettingsTab> SettingsPageModel::badges() const
{
    return badges(m_permissions && m_permissions->allDone());
}

SettingsTab SettingsPageModel::pane() const
{
    return m_host ? pane(m_host->tab(), m_host->spotterAllowed()) : SettingsTab::general;
}

QList<SettingsRailRow> SettingsPageModel::sectionRows() const
{
    const SettingsTab selected = m_host ? m_host->tab() : SettingsTab::general;
    const QSet<SettingsTab> marked = badges();
    QList<SettingsRailRow> rows;
    for (SettingsTab tab : sections())
        rows << SettingsRailRow{rawValue(tab), symbol(tab), tab == selected, marked.contains(tab)};
    return rows;
}

QString SettingsPageModel::paneName() const
{
    return rawValue(pane()).toLower();
}

void SettingsPageModel::show()
{
    if (!m_host)
        return;
    // Without a clock there is no polling, but the dictation refresh below still runs.
    if (m_permissions && m_host->deps().clock)
        m_permissions->startWatching(m_host->deps().clock);
    if (const auto &refresh = m_host->deps().refreshDictation) {
        m_refresh = start([refresh](CancelToken) -> QCoro::Task<> { co_await refresh(); });
    }
}

void SettingsPageModel::leave()
{
    if (m_permissions)
        m_permissions->stopWatching();
    m_refresh = TaskHandle();
}

bool SettingsPageModel::watching() const
{
    return m_permissions && m_permissions->watching();
}

void SettingsPageModel::select(const QString &raw)
{
    if (const auto tab = settingsTabFromRaw(raw); tab && m_host)
        m_host->setTab(*tab);
}

} // namespace Velto

#include "moc_SettingsPageModel.cpp"
