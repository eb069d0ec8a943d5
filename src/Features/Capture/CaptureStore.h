#pragma once

#include "Models/Meetings/MeetingPlatform.h"
#include "Core/Wiring/Hooks.h"
#include "Features/Capture/HandleController.h"
#include "Features/Capture/RecordingEngine.h"
#include "Features/Capture/RecordingFiles.h"
#include "Features/Capture/LiveWords.h"
#include "Features/Capture/RecordingMeta.h"
#include "Features/Capture/RecordingSaved.h"
#include "Features/Capture/Turn.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

namespace Velto {

class HandleController;
class LiveWords;
class MeetingLog;
class Settings;

namespace Platform {
class Clock;
class MeetingSensors;
class MicPermission;
class SleepWatch;
class UserDefaults;
} // namespace Platform

/// The one recording of the app: starts and stops the recording engine,
/// keeps the recording's folder and meta.json, watches the running
/// recording (silence, the two-hour limit, sleep, input changes, the other
/// side) and joins the pieces when it ends. At launch it joins what an
/// earlier run left unjoined.
class CaptureStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    /// Starting, recording, paused or stopping; follows `state`.
    Q_PROPERTY(bool active READ active NOTIFY stateChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY stateChanged)
    Q_PROPERTY(int elapsedSeconds READ elapsedSeconds NOTIFY elapsedSecondsChanged)
    /// The recording's length at its last tick (at most ten a second).
    Q_PROPERTY(qint64 elapsedMs READ elapsedMs NOTIFY elapsedMsChanged)
    Q_PROPERTY(double levelYou READ levelYou NOTIFY levelsChanged)
    Q_PROPERTY(double levelOthers READ levelOthers NOTIFY levelsChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    /// One line: a countdown to an automatic stop or a short notice.
    Q_PROPERTY(QString warning READ warningText NOTIFY warningChanged)
    /// Why the last start or the last join failed; cleared when a start begins.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    /// What launch recovered of recordings a crash cut short, until seen;
    /// empty when nothing was.
    Q_PROPERTY(QString recovered READ recovered NOTIFY recoveredChanged)
    /// The id of the recording saved last in this run, empty when none.
    Q_PROPERTY(QString lastSaved READ lastSavedId NOTIFY lastSavedChanged)
    Q_PROPERTY(QString callEndedLine READ callEndedLine NOTIFY callEndedChanged)
    Q_PROPERTY(QString othersNotice READ othersNoticeText NOTIFY othersNoticeChanged)
    Q_PROPERTY(bool tapRunning READ tapRunning NOTIFY tapRunningChanged)
    Q_PROPERTY(bool unfolded READ unfolded WRITE setUnfolded NOTIFY unfoldedChanged)
    Q_PROPERTY(bool dim READ dim WRITE setDim NOTIFY dimChanged)
public:
    enum class State { idle, starting, recording, paused, stopping };
    Q_ENUM(State)
    enum class StopReason { you, silence, cap, quit, sleep, input, callEnded };
    Q_ENUM(StopReason)

    /// The call-ended notice: the recording stops in `seconds`, or goes on.
    struct CallEnded {
        enum class Kind { savingIn, stillRecording } kind = Kind::savingIn;
        int seconds = 0;
        static CallEnded savingIn(int n) { return {Kind::savingIn, n}; }
        static CallEnded stillRecording() { return {Kind::stillRecording, 0}; }
        QString line() const;
        bool operator==(const CallEnded &o) const
        {
            return kind == o.kind && (kind == Kind::stillRecording || seconds == o.seconds);
        }
    };

    /// What a stopped and joined recording hands on.
    struct SavedRecording {
        QString id;
        QString title;
        qint64 durationMs = 0;
        QString file;
        StopReason endedBy = StopReason::you;
        bool operator==(const SavedRecording &) const = default;
    };

    /// What the store runs on. Null permission: allowed; null sleep watch,
    /// sensors or defaults: that watch is off.
    struct Deps {
        RecordingEngine::Hardware hardware;
        QString root; ///< the recordings folder
        /// Dates, the notice's 10 s and the grant watch (continuous time).
        Platform::Clock *clock = nullptr;
        Platform::MicPermission *mic = nullptr;
        Platform::SleepWatch *sleep = nullptr;
        Platform::MeetingSensors *sensors = nullptr;
        Platform::UserDefaults *defaults = nullptr;
        /// What both sides' live words run on (token, sockets, log).
        LiveWords::Deps words;
        /// Told of every recording saved; none: nobody is.
        RecordingSaved *saved = nullptr;
        /// Who is signed in now; a recording keeps whose it is from its
        /// start. None (or none answered): the recording names nobody.
        std::function<std::optional<RecordingAccount>()> account;
        /// True while who is signed in is not known yet (the saved session
        /// is still being restored at launch): a recording started then
        /// takes the account accountSettled() finds. None: always known.
        std::function<bool()> accountPending;
        /// What the edge tab and column show on and listen to; no panels:
        /// they are not shown.
        HandleController::Deps handle;

        /// Every pointer and callback above, by name.
        Hooks hooks() const;
    };

    static constexpr qint64 lengthLimitMs = 7'200'000;
    static constexpr qint64 limitWarningMs = 6'900'000;
    static constexpr qint64 dualMs = 5000;
    static constexpr qint64 grantDoubtMs = 45'000;
    static constexpr qint64 sleepLimitMs = 300'000;
    static constexpr int grantWatchMs = 5000;
    static constexpr int noticeMs = 10'000;
    /// How often an unsaved recording looks for space again.
    static constexpr int spaceRetryMs = 30'000;

    /// The notice while a recording's files can't be saved for lack of space.
    static QString diskFullNotice();
    /// The error of a recording that ended while the disk was full.
    static QString diskFullSavedLater();

    /// Without a microphone, files and clocks in `deps` the store cannot
    /// record: every start ends idle with unavailableMessage().
    CaptureStore();
    explicit CaptureStore(Deps deps, Settings *settings = nullptr, QObject *parent = nullptr);

    /// Why a store made without its hardware does not record.
    static QString unavailableMessage();
    ~CaptureStore() override;

    /// The seams the store was built with, by name.
    Hooks hooks() const { return m_deps.hooks(); }
    State state() const { return m_state; }
    bool active() const { return m_state != State::idle; }
    bool paused() const { return m_state == State::paused; }
    qint64 elapsedMs() const { return m_elapsedMs; }
    int elapsedSeconds() const { return m_elapsedSeconds; }
    double levelYou() const { return m_levelYou; }
    double levelOthers() const { return m_levelOthers; }
    QString title() const { return m_title; }
    std::optional<QString> warning() const { return m_warning; }
    QString warningText() const { return m_warning.value_or(QString()); }
    QString error() const { return m_error; }
    QString recovered() const { return m_recovered; }
    /// The recovery was said (its time is up, or the user dismissed it).
    Q_INVOKABLE void clearRecovered();
    std::optional<SavedRecording> lastSaved() const { return m_lastSaved; }
    QString lastSavedId() const { return m_lastSaved ? m_lastSaved->id : QString(); }
    std::optional<CallEnded> callEnded() const { return m_callEnded; }
    QString callEndedLine() const { return m_callEnded ? m_callEnded->line() : QString(); }
    std::optional<QString> othersNotice() const { return m_othersNotice; }
    QString othersNoticeText() const { return m_othersNotice.value_or(QString()); }
    bool tapRunning() const { return m_tapRunning; }
    qint64 othersHeardMs() const { return m_othersHeardMs; }
    bool unfolded() const { return m_unfolded; }
    /// Every assignment lays the edge tab out again, also of the same value.
    void setUnfolded(bool unfolded);
    bool dim() const { return m_dim; }
    void setDim(bool dim);
    /// The last answer of the grant watch: another application plays.
    bool somethingPlaying() const { return m_somethingPlaying; }
    /// The recording's metadata, from a successful start until it ends.
    std::optional<RecordingMeta> meta() const { return m_meta; }

    Settings *settings() const { return m_settings; }
    /// Given once by the owner right after construction.
    void setSettings(Settings *settings) { m_settings = settings; }
    HandleController *handle() const { return m_handle; }
    RecordingEngine *engine() const { return m_engine.get(); }
    LiveWords *words() const { return m_words; }
    LiveWords *othersWords() const { return m_othersWords; }
    const RecordingFiles &files() const { return m_files; }

    /// The user's notes and moments of the current recording, in the order
    /// added; emptied by the next start.
    const QList<Turn> &typed() const { return m_typed; }
    /// The merged list the column shows: both sides' live words and the
    /// user's lines, by recording time.
    QList<Turn> turns() const;
    /// A note typed during the recording: trimmed, stamped with the
    /// recording time, kept in meta.json. Blank, or no recording: nothing.
    void addNote(const QString &text);
    /// Who is signed in may be known now: each recording started while it
    /// was not takes that account, running or saved, in its meta.json. Is
    /// nobody signed in, they keep naming nobody. Still unknown: nothing.
    void accountSettled();
    /// Marks the present recording time as a moment.
    void markMoment();
    /// Folds or unfolds the column; it is never dimmed afterwards.
    void toggleUnfolded();

    /// Called when the user keeps a recording whose call ended.
    std::function<void()> onKeepRecording;

    /// Joins what an earlier run left unjoined (a crash, a quit, a failed
    /// join), one folder at a time. Of the store's state it sets only
    /// `recovered`, when recordings a crash cut short were joined.
    QCoro::Task<> recoverAtLaunch();
    /// Starts a recording from idle; a failure leaves it idle with `error`.
    QCoro::Task<> start(QString title, std::optional<MeetingPlatform> platform, std::optional<QString> appId);
    /// Stops a running or paused recording and saves it; else nothing.
    QCoro::Task<> stop(StopReason reason);
    /// Recording <-> paused; does nothing in any other state.
    void togglePause();
    /// At quit: closes the audio and writes meta.json with "quit" at once;
    /// the pieces are joined at the next launch.
    void stopForQuit();

    /// The meeting detector's end-of-call notice (none clears it).
    void setCallEnded(std::optional<CallEnded> value);
    /// The column's "Keep recording" during the end-of-call countdown.
    void keepRecording();

    /// One writer report, on the main thread (the engine's ticks come here).
    void tick(const WriterTick &tick);
    /// The engine's input-change report.
    void inputChanged(bool ok);
    /// The machine is going to sleep / woke up (the sleep watch's signals).
    void goingToSleep();
    QCoro::Task<> wokeUp();

    /// The level a block's RMS is shown at: -50 dBFS is 0, -10 dBFS is 1.
    static float levelTarget(float rms);

signals:
    void stateChanged();
    void elapsedSecondsChanged();
    void elapsedMsChanged();
    void levelsChanged();
    void titleChanged();
    void warningChanged();
    void errorChanged();
    void recoveredChanged();
    void lastSavedChanged();
    void callEndedChanged();
    void othersNoticeChanged();
    void tapRunningChanged();
    void othersHeardMsChanged();
    void unfoldedChanged();
    void dimChanged();
    void typedChanged();
    /// The merged list may have changed (live words or the user's lines).
    void turnsChanged();

private:
    QCoro::Task<> finish(QStringList pieces, StopReason reason);
    void heardTheOtherSide(const WriterTick &tick);
    void say(const QString &text);
    void scheduleStop(StopReason reason);
    QCoro::Task<> watchTheGrant(quint64 generation);
    QCoro::Task<bool> microphoneAllowed();
    void log(const QString &line) const;
    /// Saves m_meta; false when it could not be written (the older file stays).
    bool writeMeta();
    /// Joins a recording that ended on a full disk and saves its metadata
    /// once the disk has room again, then hands it on as saved.
    QCoro::Task<> saveOnceThereIsSpace(RecordingMeta meta, QStringList pieces);
    void stopGrantWatch() { ++m_grantGeneration; }

    void setState(State state);
    void setError(const QString &error);
    void setElapsedMs(qint64 ms);
    void setLevels(double you, double others);
    void setTitle(const QString &title);
    void setWarning(std::optional<QString> warning);
    void setLastSaved(std::optional<SavedRecording> saved);
    void setOthersNotice(std::optional<QString> notice);
    void setTapRunning(bool running);
    void setOthersHeardMs(qint64 ms);

    Deps m_deps;
    RecordingFiles m_files;
    Settings *m_settings = nullptr;
    HandleController *m_handle = nullptr;
    LiveWords *m_words = nullptr;
    LiveWords *m_othersWords = nullptr;
    std::unique_ptr<RecordingEngine> m_engine;
    QList<Turn> m_typed;
    /// Recordings started while the account was not known yet.
    QStringList m_ownerUnknown;
    /// Whose those turned out to be, for a save still waiting for room.
    QHash<QString, RecordingAccount> m_ownerFound;

    State m_state = State::idle;
    qint64 m_elapsedMs = 0;
    int m_elapsedSeconds = 0;
    double m_levelYou = 0;
    double m_levelOthers = 0;
    QString m_title = QStringLiteral("Recording");
    std::optional<QString> m_warning;
    QString m_error;
    QString m_recovered;
    std::optional<SavedRecording> m_lastSaved;
    std::optional<CallEnded> m_callEnded;
    std::optional<QString> m_othersNotice;
    bool m_tapRunning = false;
    qint64 m_othersHeardMs = 0;
    bool m_unfolded = false;
    bool m_dim = false;

    std::optional<RecordingMeta> m_meta;
    /// The last save of m_meta failed for lack of space; retried every
    /// spaceRetryMs of recording.
    bool m_diskFull = false;
    qint64 m_metaRetryAtMs = 0;
    std::optional<qint64> m_silentSince;
    std::optional<qint64> m_doubtSince;
    bool m_othersEverHeard = false;
    bool m_markedDual = false;
    bool m_somethingPlaying = false;
    std::optional<QDateTime> m_sleptAt;
    bool m_pausedBeforeSleep = false;
    /// Bumped by every stop: a start that finds it moved gives up.
    quint64 m_stopGeneration = 0;
    quint64 m_grantGeneration = 0;
};

QString rawValue(CaptureStore::StopReason reason);

} // namespace Velto
