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
#include "Features/Dictation/Session/DictationPreparing.h"
#include "Backend/Speech/TurnLedger.h"
#include "Features/Dictation/Foundation/SendPolicy.h"
#include "Models/Dictation/DictationLanguages.h"
#include "Models/Dictation/OutputRules.h" // the island's letters offer
#include "Features/Dictation/Session/DictationEditWatch.h"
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
#include "Features/Dictation/Session/SessionContext.h"
#include "Features/Permissions/Permissions.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QPromise>

#include <functional>
#include <memory>
#include <optional>

namespace Velto {

class AskStore;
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
class SessionStore;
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
/// dictations. Main thread only.
class DictationController : public QObject, public SessionContext, public IslandOwner {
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

    /// What the controller is built on. Pointers must outlive it.
    struct Deps {
        DictationFiles files;
        DictationLog *log = nullptr; ///< required
        Platform::Clock *clock = nullptr;
        /// Where global keys come from; its global-keys check is the
        /// accessibility grant the sensor and the poll read.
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
        /// read: its Accessibility is what arms the dictation key. None: a
        /// holder of the controller's own over `mic` and `opener`, where
        /// global keys stand for Accessibility.
        Permissions *permissions = nullptr;
        Platform::MicPermission *mic = nullptr;
        /// Opens the desktop's settings panels; empty for the real ones.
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

    DictationController(Deps deps, Settings *settings, AskStore *ask, SessionStore *session,
                        QObject *parent = nullptr);
    ~DictationController() override;

    /// Every seam the controller was built and set up with, each named by
    /// its struct ("Deps.typing", "Island.Deps.work", ...).
    Hooks hooks() const;

    Phase phase() const { return m_phase; }
    const GestureMachine &machine() const { return m_machine; }
    /// Gesture and arming (DictationArming.h).
    DictationArming *arming() const { return m_arming.get(); }
    /// The live session, or the last one after it concluded.
    SessionPtr session() const { return m_session; }
    qint64 nextId() const { return m_nextId; }
    std::optional<LastResult> lastResult() const { return m_lastResult; }
    bool armed() const { return m_arming && m_arming->armed(); }
    DictationWidget *widget() const { return m_widget; }
    KeySensor *sensor() const { return m_sensor; }
    DictationDictionary *dictionary() const { return m_dictionary.get(); }
    DictationHistory *history() const { return m_history.get(); }
    DictationTrace *trace() const { return m_trace.get(); }
    Permissions *permissions() const { return m_permissions; }
    DictationFiles files() const { return m_deps.files; }
    std::optional<QString> draftUnavailable() const { return m_preparing->draftUnavailable(); }
    QString draftUnavailableText() const { return draftUnavailable().value_or(QString()); }
    /// Preparing a press: focus, token, microphone warm-up, draft engine
    /// (DictationPreparing.h).
    DictationPreparing *preparing() const { return m_preparing.get(); }
    /// Listening: microphone, levels, live words, hands-free, circles
    /// (DictationListening.h).
    DictationListening *listening() const { return m_listening.get(); }

    /// Arms dictation; does nothing when already armed.
    void start();
    /// Disarms dictation; safe at any time. A live session is left alone.
    void stop();
    /// Signed out, dictation is not armed, yet the key is watched so that
    /// holding it says why nothing happens. start() takes the key over.
    void watchSignedOut();
    /// What the island says when the key is held signed out.
    static QString signInText() { return QStringLiteral("Sign in to dictate"); }

    /// A key sensor signal (the arming stage's sensor calls it).
    void handle(const SensorSignal &signal) { m_arming->handle(signal); }

    /// Re-arms the sensor and tells the service after another part of the
    /// app changed permissions.
    void grantsChanged();
    /// Tells the service about this computer, its grants and settings, and
    /// applies its answer. Nothing is sent while signed out.
    QCoro::Task<> registerDevice();
    /// The service's dictation switch: off disarms the key, on arms it
    /// again.
    void applyEnabled(bool enabled) { m_arming->applyEnabled(enabled); }

    /// The HUD's island buttons: the error action re-reads the grant; the
    /// accessibility one also opens the desktop's accessibility settings.
    void errorAction();
    void openAccessibility();

    /// The policy rules every stage asks.
    bool signedIn() const override;
    DictationLog &log() const override { return *m_deps.log; }
    bool cloudAllowed() const override;
    /// The live session for the stage objects (same as session()).
    SessionPtr currentSession() const override { return m_session; }
    bool cloudPass() const override;
    /// Whether a session's words go to the polish: its output rule decides,
    /// else the output setting.
    bool polished(const Session &session) const override;

    // The stages of a session (the gesture outputs run them).
    void prepare();
    void listen(bool locked);
    void finish();
    /// The island's count of stretches the on-device draft still decodes
    /// while a key-up waits for it.
    void showDraftProgress(int stretches);
    void cancelSession();
    void abortSession();
    void refuseSecure(const SessionPtr &session);
    void refuseNoSpeech(const SessionPtr &session);
    /// Ends `session` exactly once; quiet for an abort.
    void conclude(const SessionPtr &session, bool quiet);
    // What listening asks of the session's owner (SessionContext.h).
    bool isListening(const SessionPtr &session) const override;
    bool keepsAudio() const override;
    void keepAudio(const SessionPtr &session, Stream<QByteArray> frames) override;
    void streamToCloud(const SessionPtr &session, Stream<QByteArray> frames) override;
    /// Turns a finished session into text in the field, corrects a typed
    /// draft and writes the history and trace lines (DictationLanding.h).
    DictationLanding *landing() const { return m_landing.get(); }
    /// The learned style and spellings (learned.json).
    DictationLearned *learned() const { return m_learned.get(); }
    // What the stages ask of the field's text, answered by the landing.
    QString forTheField(const QString &text, Session &session, std::optional<bool> markup) const override;
    std::optional<PolishContext> context(const Session &session, const std::optional<QString> &before,
                                         bool around) const override;
    /// The user's own spellings: the seam's, else the learned ones.
    Romanizer::Spellings learnedSpellings() const override;
    std::optional<DictationLanguages::Selection> givenLanguageChoice(const Session &session) const override;
    // What the landing tells its owner (conclude, refuseSecure,
    // sendAloneIsWord and setLastLanding answer it as well).
    void enterPhase(LandingPhase phase) override;
    void setLastResult(const QString &clientKey, const QString &text, qint64 words, bool landed) override;

    // The gesture.
    bool sessionIdle() const override { return m_phase == Phase::idle; }

    // The cloud pass.
    /// The session's stream and the early polish (DictationCloudStream.h).
    DictationCloudStream *cloudStream() const { return m_cloudStream.get(); }
    bool sessionListening() const override { return m_phase == Phase::listening; }
    bool sessionDone() const override { return m_phase == Phase::done; }
    /// The formatter's context and the send rule (DictationFormatting.h).
    DictationFormatting *formatting() const { return m_formatting.get(); }
    FormatContext formatContext(const Session &session, FormatPass pass, const FocusTarget &target) const override
    {
        return m_formatting->formatContext(session, pass, target);
    }
    DictationLanguages::Selection languageChoice(const Session &session) const override
    {
        return m_formatting->languageChoice(session);
    }
    /// Whether "send" said alone is typed as a word after the last landing.
    bool sendAloneIsWord(Session &session, const FocusTarget &target) const
    {
        return m_formatting->sendAloneIsWord(session, target, m_lastLanding);
    }
    /// Where and when text last landed (written by the finishing stages).
    std::optional<SendPolicy::Landing> lastLanding() const { return m_lastLanding; }
    void setLastLanding(std::optional<SendPolicy::Landing> landing) { m_lastLanding = std::move(landing); }

signals:
    void armedChanged();
    void phaseChanged();
    void draftUnavailableChanged();
    void tokenCacheChanged();
    void sessionChanged();
    void lastResultChanged();
    /// The start-up sync ran to its end (tests wait on it).
    void startupSyncDone();

private:
    void setPhase(Phase phase);
    void run(GestureOutput output);
    void teardown(const SessionPtr &session, bool cool);
    static QCoro::Task<> handOver(QPointer<DictationController> self, SessionPtr session,
                                  QFuture<std::optional<CloudResult>> cloud, int holdMs, qint64 listenedMs);
    static QCoro::Task<> resetPhaseLater(QPointer<DictationController> self, std::weak_ptr<Session> session);
    void onActivated();
    QCoro::Task<> startupSync();
    QList<std::pair<QString, QString>> settingsMap() const;

    std::unique_ptr<Platform::UserDefaults> m_ownDefaults;
    Deps m_deps;
    Settings *m_settings = nullptr;
    AskStore *m_ask = nullptr;
    SessionStore *m_sessionStore = nullptr;
    Phase m_phase = Phase::idle;
    int m_draftUnfinished = 0;
    DictationWidget *m_widget;
    std::unique_ptr<DictationArming> m_arming;
    KeySensor *m_sensor = nullptr; // the arming stage's
    std::unique_ptr<DictationDictionary> m_dictionary;
    std::unique_ptr<DictationHistory> m_history;
    std::unique_ptr<DictationTrace> m_trace;
    Permissions *m_permissions = nullptr;
    std::unique_ptr<Permissions> m_ownPermissions;
    QMetaObject::Connection m_activation;
    QMetaObject::Connection m_signedOutKey; // the key watched while signed out
    std::unique_ptr<DictationPreparing> m_preparing;
    std::unique_ptr<DictationListening> m_listening;
    GestureMachine m_machine;
    SessionPtr m_session;
    qint64 m_nextId = 0;
    std::optional<LastResult> m_lastResult;

    // The cloud pass: the stream stage, and the cloud the session stages drive.
    std::unique_ptr<DictationCloudStream> m_cloudStream;
    SessionCloud *sessionCloud() const;
    std::optional<SendPolicy::Landing> m_lastLanding;
    std::unique_ptr<DictationLearned> m_learned;
    std::unique_ptr<DictationLanding> m_landing;
    // The stages, each with its own header.
public:
    /// The race with the second hearing (DictationRace.h).
    DictationRace *race() const { return m_race.get(); }
    /// The island's six buttons (DictationIsland.h).
    DictationIsland *island() const { return m_island.get(); }
    /// The clean-up of the cloud words (DictationPolishStage.h).
    DictationPolishStage *polishing() const { return m_polish.get(); }
    /// The done receipt and its offers (DictationReceipts.h).
    DictationReceipts *receipts() const { return m_receipts.get(); }
    /// The spoken send and select-all, once the words are in the field
    /// (DictationAfterInsert.h).
    DictationAfterInsert *afterInsertStage() const { return m_afterInsert.get(); }
    /// The edit watch and learning stage (DictationEditWatch.h).
    DictationEditWatch *editWatch() const { return m_editWatch.get(); }
    /// The history upload, made with the controller and kept for its life.
    DictationSync *sync() const { return m_sync.get(); }
    /// This installation's id (the learning sync sends it as well).
    QString installId() const;
    /// Undo, the spoken undo and "Use my words" (DictationTakeBack.h).
    DictationTakeBack *takeBack() const { return m_takeBack.get(); }
    /// The usage reports of dictionary terms and spoken commands
    /// (DictationUsage.h).
    const DictationUsage &usage() const { return *m_usage; }
    /// Forgetting dictations on this computer (DictationForget.h); its
    /// `forgetting()` is the dictation page's way to delete.
    DictationForget *forgetStage() const { return m_forget.get(); }

private:
    // What the island's Stop and dismiss ask (DictationController.cpp).
    QString phaseName() const override;
    bool keyDown() const override { return m_phase == Phase::armed || m_phase == Phase::listening; }
    void restGesture() override { m_arming->rest(); }
    void finishListening() override { finish(); }
    void cancelKeyDown() override { cancelSession(); }
    void dropSession(const SessionPtr &session) override;
    void dropToIdle() override;
    std::optional<QString> lastWords() const override;

    // Declared in the order they are built; they go in reverse.
    std::unique_ptr<DictationRace> m_race;
    std::unique_ptr<DictationIsland> m_island;
    std::unique_ptr<DictationPicturesStage> m_pictures;
    std::unique_ptr<DictationPolishStage> m_polish;
    std::unique_ptr<DictationReceipts> m_receipts;
    std::unique_ptr<DictationAfterInsert> m_afterInsert;
    std::unique_ptr<LandingSteps> m_ownSteps;
    LandingSteps *m_steps = nullptr; // the given steps, else m_ownSteps
    std::unique_ptr<DictationEditWatch> m_editWatch;
    std::unique_ptr<DictationSync> m_sync;
    std::unique_ptr<DictationUsage> m_usage;
    std::unique_ptr<DictationForget> m_forget;
    std::unique_ptr<DictationTakeBack> m_takeBack;
    // The seams' own implementations, when the owner gives none (HistorySync.h).
    std::unique_ptr<SyncNudge> m_ownNudge;
    std::unique_ptr<StartupSync> m_ownStartup;
    std::unique_ptr<DictationFormatting> m_formatting;
};

} // namespace Velto
