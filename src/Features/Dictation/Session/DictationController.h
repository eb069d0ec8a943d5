#pragma once

#include "Backend/APIClient.h"
#include "Core/Async/Tasks.h"
#include "Core/Wiring/Hooks.h"
#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Dictation/Foundation/SendPolicy.h"
#include "Features/Dictation/Insert/FieldTyping.h"
#include "Features/Dictation/Insert/Reconciler.h"
#include "Features/Dictation/Insert/RichPaste.h"
#include "Features/Dictation/Foundation/Romanizer.h"
#include "Features/Dictation/Keys/DictationKey.h"
#include "Features/Dictation/Keys/GestureMachine.h"
#include "Features/Dictation/Circle/CircleDetector.h"
#include "Core/Async/Stream.h"
#include "Features/Dictation/Session/SessionRecord.h"
#include "Features/Dictation/Records/DictationStore.h"
#include "Features/Dictation/Records/DictationSync.h"
#include "Features/Dictation/Insert/TailReplacement.h"
#include "Features/Dictation/Focus/FocusReading.h"
#include "Features/Dictation/Session/SttTokenCache.h"
#include "Features/Dictation/Session/DictationListening.h"
#include "Features/Dictation/Session/DictationPolicy.h"
#include "Features/Dictation/Session/DictationPreparing.h"
#include "Backend/Speech/TurnLedger.h"
#include "Features/Dictation/Foundation/SendPolicy.h"
#include "Models/Dictation/DictationLanguages.h"
#include "Models/Dictation/OutputRules.h" // the island's letters offer
#include "Features/Dictation/Session/DictationEditWatch.h"
#include "Features/Dictation/Session/DictationFieldText.h"
#include "Features/Dictation/Session/DictationForget.h"
#include "Features/Dictation/Session/DictationIsland.h"
#include "Features/Dictation/Session/DictationPicturesStage.h"
#include "Features/Dictation/Session/DictationTakeBack.h"
#include "Features/Dictation/Session/DictationAfterInsert.h"
#include "Features/Dictation/Session/DictationArming.h"
#include "Features/Dictation/Session/DictationPolishStage.h"
#include "Features/Dictation/Session/DictationCloudStream.h"
#include "Features/Dictation/Session/DictationFormatting.h"
#include "Features/Dictation/Session/EarlyPolish.h"
#include "Features/Dictation/Session/HistorySync.h"
#include "Features/Dictation/Session/LanguageChooser.h"
#include "Features/Dictation/Format/LearnedWriting.h"
#include "Features/Dictation/Session/DictationRace.h"
#include "Features/Dictation/Session/DictationReceipts.h"
#include "Features/Dictation/Session/DictationLanding.h"
#include "Features/Dictation/Session/DictationUsage.h"
#include "Features/Dictation/Session/LandingSteps.h"
#include "Features/Dictation/Session/DictationDeps.h"
#include "Features/Dictation/Session/DictationStages.h"
#include "Features/Dictation/Session/SessionOwner.h"
#include "Features/Permissions/Permissions.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QPromise>

#include <functional>
#include <memory>
#include <optional>

namespace Velto {

class AccessibilityWake;
class DictationDictionary;
class DictationShortcut;
class DictationLearned;
class DictationMic;
class FocusProbe;
class DictationHistory;
class DictationTrace;
class KeyPickerActivity;
class KeySensor;
class LocalDraft;
class Polish;
class Settings;
class WarmthSource;
struct SensorSignal;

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

/// Turns the dictation key into dictation sessions. Armed by start() when
/// the user signs in and disarmed by stop(): while armed it keeps the key
/// sensor armed for the chosen key, follows the key and language settings
/// and the global-keys grant, keeps one speech token ready for the next
/// press, syncs with the service at start and forgets the words of old
/// dictations. It owns the session and its phase; its stages, built with
/// it by assembleDictation() (DictationStages.h) and handed to it, ask it
/// through the narrow interfaces of SessionOwner.h and IslandOwner. Main
/// thread only.
class DictationController : public QObject, public SessionView, public LandingOwner, public IslandOwner {
    Q_OBJECT
    Q_PROPERTY(bool armed READ armed NOTIFY armedChanged)
    Q_PROPERTY(Velto::DictationWidget *widget READ widget CONSTANT)
    Q_PROPERTY(QString draftUnavailable READ draftUnavailableText NOTIFY draftUnavailableChanged)
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
public:
    enum class Phase { idle, armed, listening, finishing, drafted, correcting, awaitingCloud, done };
    Q_ENUM(Phase)

    using Session = SessionRecord;
    using SessionPtr = std::shared_ptr<SessionRecord>;

    /// The last dictation's result, for the island's copy and the pages.
    struct LastResult {
        QString clientKey;
        QString text;
        qint64 words = 0;
        bool landed = false;
        bool operator==(const LastResult &) const = default;
    };

    /// What the controller is built on (DictationDeps.h).
    using Deps = DictationDeps;

    /// Made by assembleDictation(), which hands it its stages (attach()).
    DictationController(Settings *settings, QObject *parent = nullptr);
    ~DictationController() override;

    /// What the stages ask of this controller, each by its interface.
    DictationStages::Owner owner();
    /// Takes what it is built on and the stages built over the same deps,
    /// and follows them. Once, before any other call.
    void attach(Deps deps, std::unique_ptr<DictationStages> stages);

    /// Every seam the controller was built and set up with, each named by
    /// its struct ("Deps.typing", "Island.Deps.work", ...).
    Hooks hooks() const;

    Phase phase() const { return m_phase; }
    const GestureMachine &machine() const { return m_machine; }
    /// Gesture and arming (DictationArming.h).
    DictationArming *arming() const { return m_stages->arming.get(); }
    /// The live session, or the last one after it concluded.
    SessionPtr session() const { return m_session; }
    qint64 nextId() const { return m_nextId; }
    std::optional<LastResult> lastResult() const { return m_lastResult; }
    bool armed() const { return m_stages->arming->armed(); }
    DictationWidget *widget() const { return m_stages->widget; }
    KeySensor *sensor() const { return m_stages->arming->sensor(); }
    DictationDictionary *dictionary() const { return m_stages->dictionary.get(); }
    DictationHistory *history() const { return m_stages->history.get(); }
    DictationTrace *trace() const { return m_stages->trace.get(); }
    Permissions *permissions() const { return m_stages->permissions; }
    DictationFiles files() const { return m_deps->files; }
    std::optional<QString> draftUnavailable() const { return m_stages->preparing->draftUnavailable(); }
    QString draftUnavailableText() const { return draftUnavailable().value_or(QString()); }
    /// Preparing a press: focus, token, microphone warm-up, draft engine
    /// (DictationPreparing.h).
    DictationPreparing *preparing() const { return m_stages->preparing.get(); }
    /// Listening: microphone, levels, live words, hands-free, circles
    /// (DictationListening.h).
    DictationListening *listening() const { return m_stages->listening.get(); }

    /// Arms dictation; does nothing when already armed.
    void start();
    /// Disarms dictation; safe at any time. A live session is left alone.
    void stop();
    /// Signed out, dictation is not armed, yet the key is watched so that
    /// holding it says why nothing happens. start() takes the key over.
    void watchSignedOut() { m_stages->arming->watchSignedOut(); }
    /// What the island says when the key is held signed out.
    static QString signInText() { return DictationArming::signInText(); }

    /// A key sensor signal, as the arming stage takes it from the sensor.
    void handle(const SensorSignal &signal) { m_stages->arming->handle(signal); }

    /// Re-arms the sensor and tells the service after another part of the
    /// app changed permissions.
    void grantsChanged();
    /// Tells the service about this computer, its grants and settings, and
    /// applies its answer. Nothing is sent while signed out.
    QCoro::Task<> registerDevice();
    /// The service's dictation switch: off disarms the key, on arms it
    /// again.
    void applyEnabled(bool enabled) { m_stages->arming->applyEnabled(enabled); }

    /// The HUD's island buttons: the error action re-reads the grant; the
    /// accessibility one also opens the desktop's accessibility settings.
    void errorAction();
    void openAccessibility();

    /// The dictation log the stages write.
    DictationLog &log() const { return *m_deps->log; }

    // The live session as the stages read it (SessionView).
    SessionPtr currentSession() const override { return m_session; }
    bool sessionIdle() const override { return m_phase == Phase::idle; }
    bool sessionListening() const override { return m_phase == Phase::listening; }
    bool sessionDone() const override { return m_phase == Phase::done; }

    /// The rules every stage asks (DictationPolicy.h).
    const DictationPolicy &policy() const { return *m_stages->policy; }

    // The stages of a session (the gesture outputs run them).
    void prepare();
    void listen(bool locked);
    void finish();
    /// The island's count of stretches the on-device draft still decodes
    /// while a key-up waits for it.
    void showDraftProgress(int stretches);
    void cancelSession();
    void abortSession();
    void refuseSecure(const SessionPtr &session) override;
    void refuseNoSpeech(const SessionPtr &session);
    /// Ends `session` exactly once; quiet for an abort.
    void conclude(const SessionPtr &session, bool quiet) override;

    /// Turns a finished session into text in the field, corrects a typed
    /// draft and writes the history and trace lines (DictationLanding.h).
    DictationLanding *landing() const { return m_stages->landing.get(); }
    /// The learned style and spellings (learned.json).
    DictationLearned *learned() const { return m_stages->learned.get(); }
    /// The session's words as its field takes them (DictationFieldText.h).
    const DictationFieldText *fieldText() const { return m_stages->fieldText.get(); }
    // What the landing tells its owner (LandingOwner; conclude and
    // refuseSecure answer it as well).
    void enterPhase(LandingPhase phase) override;
    void setLastResult(const QString &clientKey, const QString &text, qint64 words, bool landed) override;

    // The cloud pass.
    /// The session's stream and the early polish (DictationCloudStream.h).
    DictationCloudStream *cloudStream() const { return m_stages->cloudStream.get(); }
    /// The rules of the session's words: the formatter's context, the
    /// polish, the languages and the send rule (DictationFormatting.h).
    DictationFormatting *formatting() const { return m_stages->formatting.get(); }
    FormatContext formatContext(const Session &session, FormatPass pass, const FocusTarget &target) const
    {
        return formatting()->formatContext(session, pass, target);
    }
    /// Whether a session's words go to the polish: its output rule decides,
    /// else the output setting.
    bool polished(const Session &session) const { return formatting()->polished(session); }
    /// Whether "send" said alone is typed as a word after the last landing.
    bool sendAloneIsWord(Session &session, const FocusTarget &target) const
    {
        return formatting()->sendAloneIsWord(session, target);
    }
    /// Where and when text last landed (written by the landing).
    std::optional<SendPolicy::Landing> lastLanding() const { return formatting()->lastLanding(); }

    /// The race with the second hearing (DictationRace.h).
    DictationRace *race() const { return m_stages->race.get(); }
    /// The island's six buttons (DictationIsland.h).
    DictationIsland *island() const { return m_stages->island.get(); }
    /// The clean-up of the cloud words (DictationPolishStage.h).
    DictationPolishStage *polishing() const { return m_stages->polish.get(); }
    /// The done receipt and its offers (DictationReceipts.h).
    DictationReceipts *receipts() const { return m_stages->receipts.get(); }
    /// The spoken send and select-all, once the words are in the field
    /// (DictationAfterInsert.h).
    DictationAfterInsert *afterInsertStage() const { return m_stages->afterInsert.get(); }
    /// The edit watch and learning stage (DictationEditWatch.h).
    DictationEditWatch *editWatch() const { return m_stages->editWatch.get(); }
    /// The history upload, made with the controller and kept for its life.
    DictationSync *sync() const { return m_stages->sync.get(); }
    /// This installation's id (the learning sync sends it as well).
    QString installId() const;
    /// Undo, the spoken undo and "Use my words" (DictationTakeBack.h).
    DictationTakeBack *takeBack() const { return m_stages->takeBack.get(); }
    /// The usage reports of dictionary terms and spoken commands
    /// (DictationUsage.h).
    const DictationUsage &usage() const { return *m_stages->usage; }
    /// Forgetting dictations on this computer (DictationForget.h); its
    /// `forgetting()` is the dictation page's way to delete.
    DictationForget *forgetStage() const { return m_stages->forget.get(); }

signals:
    void armedChanged();
    void phaseChanged();
    void draftUnavailableChanged();
    void tokenCacheChanged();
    void sessionChanged();
    void lastResultChanged();
    /// A session was prepared (false), went live listening (true) or
    /// ended (false); the arming hands it to the key sensor.
    void sessionLiveChanged(bool live);
    /// The start-up sync ran to its end (tests wait on it).
    void startupSyncDone();

private:
    void followKey();
    void followPreparing();
    void followRecords();
    void setPhase(Phase phase);
    void run(GestureOutput output);
    void teardown(const SessionPtr &session, bool cool);
    static QCoro::Task<> handOver(QPointer<DictationController> self, SessionPtr session,
                                  QFuture<std::optional<CloudResult>> cloud, int holdMs, qint64 listenedMs);
    static QCoro::Task<> resetPhaseLater(QPointer<DictationController> self, std::weak_ptr<Session> session);
    void onActivated();
    QCoro::Task<> startupSync();
    QList<std::pair<QString, QString>> settingsMap() const;
    SessionCloud *sessionCloud() const { return m_stages->cloud; }

    // What the island's Stop and dismiss ask (IslandOwner).
    QString phaseName() const override;
    bool keyDown() const override { return m_phase == Phase::armed || m_phase == Phase::listening; }
    void finishListening() override { finish(); }
    void cancelKeyDown() override { cancelSession(); }
    void dropSession(const SessionPtr &session) override;
    void dropToIdle() override;
    std::optional<QString> lastWords() const override;

    // Set by attach(), with the stages' seams filled in.
    std::optional<Deps> m_deps;
    Settings *m_settings = nullptr;
    Phase m_phase = Phase::idle;
    int m_draftUnfinished = 0;
    QMetaObject::Connection m_activation;
    GestureMachine m_machine;
    SessionPtr m_session;
    qint64 m_nextId = 0;
    std::optional<LastResult> m_lastResult;
    // Last, so the stages go first: they hold this controller by its
    // interfaces.
    std::unique_ptr<DictationStages> m_stages;
};

} // namespace Velto
