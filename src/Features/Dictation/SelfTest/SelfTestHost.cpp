/*
 * Connects the self-test script to the running app by passing each call on to the part that owns
 * the matter. Dictations and key presses go through the harness together with the rig, while state
 * and settings are read live from the controller, rig and settings, with nothing cached here. A
 * missing on-device model or permission probe is answered with a plain value; the other parts are
 * used without a check.
 */
#include "Features/Dictation/SelfTest/SelfTestHost.h"

#include "Features/Dictation/Focus/FocusProbe.h"
#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Dictation/Insert/Inserter.h"
#include "Features/Dictation/Mic/DictationMic.h"
#include "Features/Dictation/Mic/MicError.h"
#include "Features/Dictation/SelfTest/SelfTestEditor.h"
#include "Features/Dictation/SelfTest/SelfTestRig.h"
#include "Features/Dictation/Session/DictationTyping.h"
#include "Features/Dictation/Speech/LocalDraft.h"
#include "Features/Settings/Store/Settings.h"
#include "Models/Dictation/DictationKey.h"
#include "Platform/Audio/CaptureEngine.h"
#include "Platform/Permissions/PermissionProbe.h"

namespace Velto {

// The parts are borrowed pointers. All that the methods use must be set, except `draft` and
// `permissions`, which may be null.
ControllerHost::ControllerHost(Parts parts) : m_parts(std::move(parts)) {}

void ControllerHost::startDictation()
{
    m_parts.controller->start();
}

void ControllerHost::grantsChanged()
{
    m_parts.controller->grantsChanged();
}

std::optional<DictationController::LastResult> ControllerHost::lastResult() const
{
    return m_parts.controller->lastResult();
}

QString ControllerHost::phase() const
{
    return m_parts.rig->phase();
}

bool ControllerHost::holdMode() const
{
    return m_parts.rig->holdMode();
}

bool ControllerHost::undo()
{
    DictationWidget *widget = m_parts.controller->widget();
    // The HUD may not exist, or may have no undo action at the moment; both give false and nothing
    // is called. True means the action was called, not that text was removed.
    if (!widget || !widget->onUndo)
        return false;
    widget->onUndo();
    return true;
}

QCoro::Task<DictationSelfTest::Outcome> ControllerHost::dictate(QString sentence, QString label,
                                                                std::optional<qint64> escapeAfterMs, bool handsFree,
                                                                int circles)
{
    // The strings are moved on from this coroutine's own copies, and awaiting here keeps the frame
    // alive until the harness has its outcome.
    co_return co_await m_parts.harness->dictate(*m_parts.rig, std::move(sentence), std::move(label), escapeAfterMs,
                                                handsFree, circles);
}

QCoro::Task<> ControllerHost::press(qint64 holdMs)
{
    co_await m_parts.harness->press(*m_parts.rig, holdMs);
}

QString ControllerHost::dictationKey() const
{
    return DictationKeys::rawValue(m_parts.settings->dictationKey());
}

QString ControllerHost::language() const
{
    return m_parts.settings->language();
}

bool ControllerHost::handsFree() const
{
    return m_parts.settings->handsFree();
}

void ControllerHost::setHandsFree(bool on)
{
    // Changes the app's own settings object, so the value outlasts the script unless the caller
    // reads handsFree() first and sets it back.
    m_parts.settings->setHandsFree(on);
}

bool ControllerHost::screenCaptures() const
{
    return m_parts.settings->screenCaptures();
}

QCoro::Task<SelfTestHost::Warm> ControllerHost::warmMicrophone()
{
    QString error;
    // Turns a thrown failure into a value, so the script can report it and carry on. MicError
    // comes first to use its own description; other standard exceptions give their what() text.
    try {
        co_await m_parts.microphone->warm(0);
        co_return Warm{true, {}};
    } catch (const MicError &e) {
        error = e.description();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    co_return Warm{false, error};
}

void ControllerHost::coolMicrophone()
{
    m_parts.microphone->cool();
}

bool ControllerHost::modelReady() const
{
    // Without a model this and modelDownloading() are both false; modelUnavailableReason() is what
    // tells that apart from a model that is not ready yet.
    return m_parts.draft && m_parts.draft->isReady();
}

bool ControllerHost::modelDownloading() const
{
    return m_parts.draft && m_parts.draft->downloading();
}

std::optional<QString> ControllerHost::modelUnavailableReason() const
{
    if (!m_parts.draft)
        return QStringLiteral("no on-device model in this build");
    return m_parts.draft->unavailableReason();
}

void ControllerHost::setDraftVerbose(bool verbose)
{
    if (m_parts.draft)
        m_parts.draft->setVerbose(verbose);
}

bool ControllerHost::accessibilityOn()
{
    // With no probe every permission reads as not granted, and promptAccessibility() does nothing.
    return m_parts.permissions && m_parts.permissions->accessibility();
}

void ControllerHost::promptAccessibility()
{
    if (m_parts.permissions)
        m_parts.permissions->requestAccessibility();
}

bool ControllerHost::postEventAccess()
{
    return m_parts.permissions && m_parts.permissions->postEvents();
}

void ControllerHost::requestPostEventAccess()
{
    // X11 has nothing to ask: XTest is there or it is not.
}

bool ControllerHost::screenRecordingAccess()
{
    return m_parts.permissions && m_parts.permissions->screenRecording();
}

void ControllerHost::requestScreenRecordingAccess()
{
    // X11 grabs the screen without asking; there is no prompt to raise.
}

Platform::Clipboard &ControllerHost::clipboard()
{
    // This is the typing stack's own clipboard, not a copy, so what the script does to it is seen
    // by the app's dictations as well.
    return m_parts.typing->clipboard();
}

std::unique_ptr<FocusProbe> ControllerHost::makeProbe()
{
    return m_parts.typing->makeProbe();
}

std::unique_ptr<Inserter> ControllerHost::makeInserter(FocusProbe &probe)
{
    // The inserter is given the probe, clock and dictation log by reference, so the script's
    // insertions run on the same clock and log as the host's parts.
    return m_parts.typing->makeInserter(probe, *m_parts.clock, *m_parts.dictationLog);
}

std::optional<QString> ControllerHost::openEditor(bool rich)
{
    return m_parts.editor->open(rich);
}

bool ControllerHost::bringNoFieldForward()
{
    // Starts another editor process with its field-less window on each call, rather than raising
    // one that is already open.
    return m_parts.editor->openWithoutField();
}

QString ControllerHost::dictationRoot() const
{
    return m_parts.controller->files().root();
}

} // namespace Velto
