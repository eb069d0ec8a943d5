/*
 * Gives each settings tab its title and symbol, and finds a tab from a title or from a setting's
 * name. The two lookups treat unknown text differently: a title that matches nothing yields
 * nullopt, while an unlisted setting name still yields a tab.
 */
#include "Features/Shell/SettingsTab.h"

namespace Velto {

QString rawValue(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general: return QStringLiteral("General");
    case SettingsTab::dictation: return QStringLiteral("Dictation");
    case SettingsTab::meetings: return QStringLiteral("Meetings");
    case SettingsTab::spotter: return QStringLiteral("Spotter");
    case SettingsTab::account: return QStringLiteral("Account");
    }
    // Reached only by a number cast to the enum that names no tab; the fallback matches the one in
    // symbol().
    return QStringLiteral("General");
}

QString symbol(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general: return QStringLiteral("gearshape");
    case SettingsTab::dictation: return QStringLiteral("waveform");
    case SettingsTab::meetings: return QStringLiteral("phone");
    case SettingsTab::spotter: return QStringLiteral("sparkle");
    case SettingsTab::account: return QStringLiteral("person.crop.circle");
    }
    return QStringLiteral("gearshape");
}

QList<SettingsTab> allSettingsTabs()
{
    return {SettingsTab::general, SettingsTab::dictation, SettingsTab::meetings, SettingsTab::spotter,
            SettingsTab::account};
}

std::optional<SettingsTab> settingsTabFromRaw(const QString &raw)
{
    // Searches the listed tabs, so a tab left out of allSettingsTabs() cannot be found by its
    // title.
    for (SettingsTab tab : allSettingsTabs()) {
        if (rawValue(tab) == raw)
            return tab;
    }
    return std::nullopt;
}

SettingsTab settingsTabFromSettingID(const QString &settingID)
{
    struct Entry {
        const char *id;
        SettingsTab tab;
    };
    // Only settings outside the Dictation tab need an entry here. "autoUpdate" matches the fourth
    // entry and gives General; "handsFree" matches none and falls through to Dictation.
    static const Entry table[] = {
        {"calls", SettingsTab::meetings},        {"hideMeetingPanels", SettingsTab::meetings},
        {"launchAtLogin", SettingsTab::general}, {"autoUpdate", SettingsTab::general},
        {"update", SettingsTab::general},        {"spotter", SettingsTab::spotter},
    };
    for (const Entry &entry : table) {
        if (settingID == QLatin1String(entry.id))
            return entry.tab;
    }
    return SettingsTab::dictation;
}

} // namespace Velto
