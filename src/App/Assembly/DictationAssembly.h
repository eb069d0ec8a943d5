#pragma once

#include "App/Assembly/IslandWindowParts.h"
#include "Features/Dictation/Keys/ArmedKey.h"

#include <memory>

namespace Velto {

class Navigation;
class DictationCircles;
class DictationController;
class DictationMic;
class DictationPageHost;
class DictationShortcut;
class DictationPane;
class DictationStore;
class DictationTyping;
class IslandController;
class IslandViews;
class KeyPickerTarget;
class LocalDraft;
class Permissions;
class SharedParts;
class ShortcutPresses;
class TypingConsent;
class WarmthSource;
struct DictationDeps;

namespace Platform {
class CaptureBackend;
class Clock;
class InputDeviceReader;
class SleepWatch;
class SpeechRecognizer;
namespace Apps {
class AppIcons;
class RunningApps;
} // namespace Apps
namespace Language {
class LanguageRecognizer;
}
} // namespace Platform

/// Dictation: the controller and its stages (built together by
/// assembleDictation()) with its microphone, recogniser, typing and
/// circles, the dictations' store, the dictation page and its settings
/// pane, and the island at the top of the screen (built after the main
/// window's first frame, by buildIsland()). The one place dictation is
/// assembled.
class DictationAssembly {
public:
    DictationAssembly(SharedParts &shared, Navigation &navigation);
    ~DictationAssembly();
    DictationAssembly(const DictationAssembly &) = delete;
    DictationAssembly &operator=(const DictationAssembly &) = delete;

    /// Builds the island (X11 only; once): its window and GL set-up are
    /// left for after the main window's first frame.
    void buildIsland();

    /// The dictation key armed now: what every text that names the key reads.
    ArmedKey armedKey() const;

    std::unique_ptr<DictationStore> store;
    // The on-device recogniser and its draft facade.
    std::unique_ptr<Platform::SpeechRecognizer> recognizer;
    std::unique_ptr<LocalDraft> localDraft;
    // When the last request to the API host went out (the warm-up).
    std::unique_ptr<WarmthSource> apiWarmth;
    std::unique_ptr<Platform::Apps::AppIcons> appIcons;
    std::unique_ptr<Platform::Apps::RunningApps> runningApps;
    std::unique_ptr<Platform::Language::LanguageRecognizer> languageRecognizer;
    // The microphone, made with the sound server and logind it runs on (its
    // own sleep hold, apart from a recording's).
    std::unique_ptr<Platform::CaptureBackend> capture;
    std::unique_ptr<Platform::InputDeviceReader> input;
    std::unique_ptr<Platform::SleepWatch> sleep;
    std::unique_ptr<DictationMic> mic;
    // The typing stack (this computer only) and the circles.
    std::unique_ptr<DictationTyping> typing;
    std::unique_ptr<DictationCircles> circles;
    // The controller's permissions holder, over the app's probe.
    std::unique_ptr<Permissions> permissions;
    /// The desktop's keyboard shortcut for dictation where no key can be
    /// watched; it outlives the controller, whose island hint names it.
    std::unique_ptr<DictationShortcut> shortcut;
    /// When the desktop is asked to lend its keyboard (Wayland; null on X11).
    std::unique_ptr<TypingConsent> consent;
    std::unique_ptr<DictationController> controller;
    /// Presses of the desktop's own shortcut ("velto --dictate").
    std::unique_ptr<ShortcutPresses> presses;
    std::unique_ptr<DictationPageHost> pageHost;
    std::unique_ptr<DictationPane> pane;
    // Where key pickers write the chosen dictation key.
    std::unique_ptr<KeyPickerTarget> keyTarget;
    // The island at the top of the screen (X11 only).
    IslandWindowParts islandParts;
    std::unique_ptr<IslandViews> islandViews;
    std::unique_ptr<IslandController> island;

private:
    // The steps of the constructor, in their order.
    void followLayout();
    void buildMicrophone();
    /// What the controller is built on; the typing stack is made with it.
    DictationDeps buildSeams(Navigation &navigation);
    void buildTyping(DictationDeps &deps, Navigation &navigation);
    void buildController(DictationDeps deps, Navigation &navigation);
    void buildPage(Navigation &navigation);
    void buildPane(Navigation &navigation);

    SharedParts &m_shared;
};

} // namespace Velto
