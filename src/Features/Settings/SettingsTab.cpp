/*
 * Maps the settings tabs to their raw text and back; the reverse lookup tries each listed tab
 * through rawValue(), so the two directions can't drift apart.
 */
#include "Features/Settings/SettingsTab.h"

namespace Velto {

QString rawValue(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general: return QStringLiteral("general");
    case SettingsTab::dictation: return QStringLiteral("dictation");
    case SettingsTab::meetings: return QStringLiteral("meetings");
    case SettingsTab::spotter: return QStringLiteral("spotter");
    case SettingsTab::account: return QStringLiteral("account");
    }
    return QStringLiteral("general");
}

QList<SettingsTab> allSettingsTabs()
{
    // A tab left out here would be missing from the rail and unknown to settingsTabFromRaw().
    return {SettingsTab::general, SettingsTab::dictation, SettingsTab::meetings, SettingsTab::spotter,
            SettingsTab::account};
}

std::optional<SettingsTab> settingsTabFromRaw(const QString &raw)
{
    for (SettingsTab tab : allSettingsTabs()) {
        if (rawValue(tab) == raw)
            return tab;
    }
    return std::nullopt;
}

} // namespace Velto
