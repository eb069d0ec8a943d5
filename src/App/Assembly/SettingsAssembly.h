#pragma once

#include <memory>

namespace Velto {

class AppNavigation;
class AskAssembly;
class DictationAssembly;
class OnboardingSync;
class SettingsPageHost;
class SharedParts;
class UpdatesAssembly;

/// The settings page, showing the panes of dictation, Spotter and updates,
/// and the first run's report to the service.
class SettingsAssembly {
public:
    SettingsAssembly(SharedParts &shared, DictationAssembly &dictation, AskAssembly &ask, UpdatesAssembly &updates,
                     AppNavigation &navigation);
    ~SettingsAssembly();
    SettingsAssembly(const SettingsAssembly &) = delete;
    SettingsAssembly &operator=(const SettingsAssembly &) = delete;

    /// Tells the service once per user that the first run was finished here.
    std::unique_ptr<OnboardingSync> onboarding;
    std::unique_ptr<SettingsPageHost> host;
};

} // namespace Velto
