#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace Velto {

/// The tabs of the settings page, in the order they are shown.
enum class SettingsTab { general, dictation, meetings, spotter, account };

/// The tab's title in the rail, also its identity: "General", "Dictation",
/// "Meetings", "Spotter", "Account".
QString rawValue(SettingsTab tab);
/// The rail's symbol of the tab.
QString symbol(SettingsTab tab);
/// The tab whose raw value is exactly `raw` (case and all), or nullopt.
std::optional<SettingsTab> settingsTabFromRaw(const QString &raw);
/// The tab that holds the setting named `settingID` (compared exactly):
/// "calls" and "hideMeetingPanels" are Meetings', "launchAtLogin",
/// "autoUpdate" and "update" General's, "spotter" Spotter's, and every
/// other name, the empty one included, Dictation's. None leads to Account.
SettingsTab settingsTabFromSettingID(const QString &settingID);
QList<SettingsTab> allSettingsTabs();

} // namespace Velto
