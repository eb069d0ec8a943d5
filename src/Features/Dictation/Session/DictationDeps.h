#pragma once

#include "Backend/APIClient.h"
#include "Core/Wiring/Hooks.h"
#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Permissions/Permissions.h"

#include <QtCore/QString>

#include <memory>

namespace Velto {

class AccessibilityWake;
class CircleCapture;
class CleanUp;
class DictationLog;
class DictationMic;
class DictationShortcut;
class EarlyPolish;
class FieldTyping;
class FocusProbe;
class FocusReader;
class FrontWindowKeys;
class KeyPickerActivity;
class LandingSteps;
class LanguageChooser;
class LearnedWriting;
class LevelSource;
class LocalDraft;
class OutputRuleSource;
class Polish;
class RaceWatcher;
class SessionCloud;
class StartupSync;
class SyncNudge;
class TakeBackWork;
class TypedTail;
class WarmthSource;

namespace Cloud {
class StreamOpener;
}

namespace Platform {
class Clock;
class MicPermission;
class ScreenGrabber;
class UserDefaults;
namespace Language {
class LanguageRecognizer;
}
namespace Keys {
class KeySource;
}
} // namespace Platform

/// What dictation is built on (DictationController::Deps): the services
/// and the seams of its stages. Pointers must outlive the controller; the
/// stages fill in the seams left empty with their own (DictationStages).
struct DictationDeps {
    DictationFiles files;
    DictationLog *log = nullptr; ///< required
    Platform::Clock *clock = nullptr;
    /// Where global keys come from; its global-keys check is what the
    /// dictation key arms on.
    Platform::Keys::KeySource *keys = nullptr;
    /// The app's key pickers: the sensor yields while one records.
    KeyPickerActivity *keyPickers = nullptr;
    /// The desktop's keyboard shortcut, the key where the sensor can
    /// hold none; may be null.
    DictationShortcut *shortcut = nullptr;
    Platform::UserDefaults *defaults = nullptr;
    APIClient api;
    /// The on-device draft; none means no on-device drafts at all.
    LocalDraft *draft = nullptr;
    /// Drafts use the older recogniser (VELTO_FORCE_LEGACY).
    bool legacyDraft = false;
    /// The app's permissions holder, the one its menu and onboarding
    /// read, re-read at each look at the keys and sent with the device.
    /// None: a holder of the stages' own over `mic` and `opener`, where
    /// global keys stand for Accessibility.
    Permissions *permissions = nullptr;
    /// What the stages' own holder reads the microphone from,
    /// and how it opens the desktop's settings panels (empty: the real
    /// ones); neither is read when `permissions` is given.
    Platform::MicPermission *mic = nullptr;
    Permissions::Opener opener;
    /// When the last request to the API host went out, on the same clock
    /// as `clock->uptimeMs()`; none: this process's own record.
    WarmthSource *warmth = nullptr;
    /// The history upload and the one-time learned-spellings backfill of
    /// the start-up sync; none: the history upload's drain and the edit
    /// watch's backfill.
    StartupSync *startupSync = nullptr;

    // What a session is built on; each may be missing, and a session
    // then does without it.
    /// The dictation microphone.
    DictationMic *microphone = nullptr;
    /// The input level while listening; none: the microphone's.
    LevelSource *levels = nullptr;
    /// Reads the focused field; `focus`, when given, is asked instead.
    FocusProbe *probe = nullptr;
    FocusReader *focus = nullptr;
    /// Put to rest three minutes after each session.
    AccessibilityWake *wake = nullptr;
    /// Its preflight is the screen-recording permission.
    Platform::ScreenGrabber *grabber = nullptr;
    /// Tells the language of the words.
    Platform::Language::LanguageRecognizer *languages = nullptr;
    /// The HUD model's icons and tones (its clock is this one).
    DictationWidget::Deps widget;
    /// The circle trail while listening, and the picture of each circle.
    CircleCapture *circles = nullptr;
    /// The system and recogniser facts of the "no engine" line.
    QString capabilitiesLine;

    // Stages built elsewhere, called through these seams; an empty one
    // does the least: no rule, no cloud.
    /// The output rule for a focused destination.
    std::shared_ptr<const OutputRuleSource> outputRule;
    /// The session's cloud pass; none: the stream stage over `streams`,
    /// and without those no cloud pass at all.
    SessionCloud *cloud = nullptr;
    /// Asks the history sync to drain soon; none: the history upload's
    /// own schedule.
    SyncNudge *syncNudge = nullptr;

    // The cloud pass: the session's stream, its race and the context
    // the formatter gets. Empty ones do the least: no stream, no
    // watcher, nothing learned, no language choice.
    /// Opens a session's stream.
    std::shared_ptr<Cloud::StreamOpener> streams;
    /// Decides on and runs the race watch; none: the race stage's own.
    RaceWatcher *raceWatcher = nullptr;
    /// The learned spellings and style; none: learned.json's.
    LearnedWriting *learnedWriting = nullptr;
    /// The session's language choice; none: the settings and the rule.
    LanguageChooser *languageChoice = nullptr;
    /// The early polish while speaking (see Speculation); none: on
    /// `earlyPolish` when given, else no early polish.
    std::shared_ptr<EarlyPolish> speculation;
    std::shared_ptr<const Polish> earlyPolish;
    /// Where the words, the spoken Return and the pictures go; none:
    /// nothing is typed, pressed, pasted or copied.
    FieldTyping *typing = nullptr;
    /// What the island's Undo and "Use my words" hand their work to;
    /// none: the controller's take-back stage.
    TakeBackWork *takeBackWork = nullptr;
    /// Where undo, "Use my words" and the correction of a typed draft
    /// read and rewrite the typed words; none: the probe reads the
    /// field and nothing is replaced.
    TypedTail *typedTail = nullptr;
    /// Where the spoken "select all" is pressed; none: it does nothing.
    FrontWindowKeys *frontKeys = nullptr;
    /// The service's clean-up runs; none: the polish stage's own client.
    CleanUp *cleanUp = nullptr;
    /// What the landing does once the words are in; none: the
    /// after-insert, receipt and edit-watch stages.
    LandingSteps *landingSteps = nullptr;

    /// Every seam above, by name.
    Hooks hooks() const;
};

} // namespace Velto
