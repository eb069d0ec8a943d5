#pragma once

#include <memory>

namespace Velto {

class Navigation;
class AskAssembly;
class CaptureAssembly;
class DictationAssembly;
class NotesAssembly;
class OnboardingSync;
struct OnboardingFlowDeps;
struct TestNoteStepDeps;
class SettingsPageHost;
class SharedParts;
class UpdatesAssembly;

/// The settings page, showing the panes of dictation, Spotter and updates,
/// and the first run: what each of its flows is made with, and its report
/// to the service.
class SettingsAssembly {
public:
    SettingsAssembly(SharedParts &shared, CaptureAssembly &capture, NotesAssembly &notes, DictationAssembly &dictation,
                     AskAssembly &ask, UpdatesAssembly &updates, Navigation &navigation);
    ~SettingsAssembly();
    SettingsAssembly(const SettingsAssembly &) = delete;
    SettingsAssembly &operator=(const SettingsAssembly &) = delete;

    /// Tells the service once per user that the first run was finished here.
    std::unique_ptr<OnboardingSync> onboarding;
    std::unique_ptr<SettingsPageHost> host;

    /// What a first-run flow is made with (a new flow each time one shows).
    OnboardingFlowDeps flowDeps() const;
    /// What the first run's test recording works with: an ordinary one.
    TestNoteStepDeps testNoteDeps() const;
    /// The permissions and voice steps' part of a flow's deps.
    void fillStepsDeps(OnboardingFlowDeps &deps) const;

private:
    SharedParts &m_shared;
    CaptureAssembly &m_capture;
    NotesAssembly &m_notes;
    DictationAssembly &m_dictation;
    UpdatesAssembly &m_updates;
};

} // namespace Velto
