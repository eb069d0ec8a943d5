#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace Velto {

/// The tabs of the settings page, in the order they are shown.
enum class SettingsTab { general, dictation, meetings, spotter, account };

/// "general", "dictation", "meetings", "spotter", "account".
QString rawValue(SettingsTab tab);
/// The tab whose raw value is exactly `raw`, or nullopt.
std::optional<SettingsTab> settingsTabFromRaw(const QString &raw);
QList<SettingsTab> allSettingsTabs();

} // namespace Velto
