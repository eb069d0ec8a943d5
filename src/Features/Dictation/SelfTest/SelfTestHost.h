#pragma once

#include "Features/Dictation/SelfTest/DictationSelfTest.h"
#include "Features/Dictation/Session/DictationController.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace Velto {

class FocusProbe;
class Inserter;

namespace Platform {
class Clipboard;
}

/// Everything the dictation script acts on besides its log and clock: the
/// app's controller and dictations, its settings, the microphone, the
/// on-device model, the permissions, the clipboard, the focus and the test
/// editor. The app's form is ControllerHost; tests script their own. Main
/// thread only; the script holds it for one run.
class SelfTestHost {
public:
    /// How warming the microphone went.
    struct Warm {
        bool warmed = false;
        QString error; ///< the error's sentence when it did not
    };

    virtual ~SelfTestHost() = default;

    // The controller.
    /// Arms dictation (the key sensor and its polls).
    virtual void startDictation() = 0;
    /// Tells the controller the permissions may have changed.
    virtual void grantsChanged() = 0;
    virtual std::optional<DictationController::LastResult> lastResult() const = 0;
    /// The controller's phase by its case name ("idle", "listening", ...).
    virtual QString phase() const = 0;
    /// Whether the key sensor runs its global tap.
    virtual bool holdMode() const = 0;
    /// Calls the HUD's undo action; false when none is set.
    virtual bool undo() = 0;

    // Dictations (the footing's `dictate` and `press` on the controller).
    virtual QCoro::Task<DictationSelfTest::Outcome>
    dictate(QString sentence, QString label, std::optional<qint64> escapeAfterMs, bool handsFree, int circles) = 0;
    virtual QCoro::Task<> press(qint64 holdMs) = 0;

    // Settings.
    /// The raw name of the dictation key ("rightOption", ...).
    virtual QString dictationKey() const = 0;
    virtual QString language() const = 0;
    virtual bool handsFree() const = 0;
    virtual void setHandsFree(bool on) = 0;
    virtual bool screenCaptures() const = 0;

    // The microphone.
    virtual QCoro::Task<Warm> warmMicrophone() = 0;
    virtual void coolMicrophone() = 0;

    // The on-device model.
    virtual bool modelReady() const = 0;
    virtual bool modelDownloading() const = 0;
    virtual std::optional<QString> modelUnavailableReason() const = 0;
    /// Whether the draft engine logs its results (their words included).
    virtual void setDraftVerbose(bool verbose) = 0;

    // Permissions.
    virtual bool accessibilityOn() = 0;
    /// Asks for Accessibility; the answer shows in later reads.
    virtual void promptAccessibility() = 0;
    virtual bool postEventAccess() = 0;
    virtual void requestPostEventAccess() = 0;
    virtual bool screenRecordingAccess() = 0;
    virtual void requestScreenRecordingAccess() = 0;

    /// The desktop's clipboard.
    virtual Platform::Clipboard &clipboard() = 0;

    // The focus.
    /// A focus probe of the script's own (not the controller's).
    virtual std::unique_ptr<FocusProbe> makeProbe() = 0;
    /// An inserter of the script's own on `probe` (which outlives it).
    virtual std::unique_ptr<Inserter> makeInserter(FocusProbe &probe) = 0;

    // The test editor (the desktop's text editor and file manager stand in).
    /// Writes the empty document and opens it in the editor, focused,
    /// without waiting; its path, or none.
    virtual std::optional<QString> openEditor(bool rich) = 0;
    /// Brings the editor's window without a field to the front (the file
    /// manager's stand-in); false when none could be shown.
    virtual bool bringNoFieldForward() = 0;

    /// The dictation folder (history, captures).
    virtual QString dictationRoot() const = 0;
};

class DictationLog;
class DictationMic;
class DictationTyping;
class LocalDraft;
class SelfTestEditor;
class SelfTestRig;
class Settings;

namespace Platform {
class PermissionProbe;
namespace Keys {
class KeyPoster;
}
} // namespace Platform

/// The running app's host: its controller through the footing's rig, its
/// settings, microphone, on-device model, permission probe and typing
/// stack, and the shipped test editor. Everything outlives it.
class ControllerHost final : public SelfTestHost {
public:
    struct Parts {
        DictationSelfTest *harness = nullptr;
        SelfTestRig *rig = nullptr;
        DictationController *controller = nullptr;
        DictationMic *microphone = nullptr;
        LocalDraft *draft = nullptr; ///< null: no on-device model
        Settings *settings = nullptr;
        Platform::PermissionProbe *permissions = nullptr;
        /// The desktop's typing stack (its desktop, writers and clipboard).
        DictationTyping *typing = nullptr;
        Platform::Keys::KeyPoster *keys = nullptr;
        Platform::Clock *clock = nullptr;
        DictationLog *dictationLog = nullptr;
        SelfTestEditor *editor = nullptr;
    };

    explicit ControllerHost(Parts parts);

    void startDictation() override;
    void grantsChanged() override;
    std::optional<DictationController::LastResult> lastResult() const override;
    QString phase() const override;
    bool holdMode() const override;
    bool undo() override;
    QCoro::Task<DictationSelfTest::Outcome>
    dictate(QString sentence, QString label, std::optional<qint64> escapeAfterMs, bool handsFree, int circles) override;
    QCoro::Task<> press(qint64 holdMs) override;
    QString dictationKey() const override;
    QString language() const override;
    bool handsFree() const override;
    void setHandsFree(bool on) override;
    bool screenCaptures() const override;
    QCoro::Task<Warm> warmMicrophone() override;
    void coolMicrophone() override;
    bool modelReady() const override;
    bool modelDownloading() const override;
    std::optional<QString> modelUnavailableReason() const override;
    void setDraftVerbose(bool verbose) override;
    bool accessibilityOn() override;
    void promptAccessibility() override;
    bool postEventAccess() override;
    void requestPostEventAccess() override;
    bool screenRecordingAccess() override;
    void requestScreenRecordingAccess() override;
    Platform::Clipboard &clipboard() override;
    std::unique_ptr<FocusProbe> makeProbe() override;
    std::unique_ptr<Inserter> makeInserter(FocusProbe &probe) override;
    std::optional<QString> openEditor(bool rich) override;
    bool bringNoFieldForward() override;
    QString dictationRoot() const override;

private:
    Parts m_parts;
};

} // namespace Velto
