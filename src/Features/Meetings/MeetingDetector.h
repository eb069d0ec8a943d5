#pragma once

#include "Core/Async/Tasks.h"
#include "Core/Wiring/Hooks.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Meetings/CallEndWatch.h"
#include "Features/Meetings/CallPromptController.h"
#include "Features/Meetings/CallPromptPolicy.h"
#include "Features/Meetings/MeetingCandidate.h"
#include "Features/Meetings/MeetingResolver.h"
#include "Features/Meetings/MeetingSenses.h"
#include "Features/Meetings/MeetingSessionTracker.h"

#include <QtCore/QFuture>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QThreadPool>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace Velto {

class MeetingLog;
class SessionStore;
class Settings;

namespace Platform {
class Clock;
}

/// What the detector uses of the recording capture (the capture store in
/// the app, a double in tests).
class MeetingCapture {
public:
    virtual ~MeetingCapture() = default;
    /// Starting, recording, paused or stopping.
    virtual bool active() const = 0;
    /// The text of the last failed start.
    virtual QString error() const = 0;
    virtual std::optional<CaptureStore::CallEnded> callEnded() const = 0;
    virtual void setCallEnded(std::optional<CaptureStore::CallEnded> notice) = 0;
    virtual QCoro::Task<> start(QString title, std::optional<MeetingPlatform> platform,
                                std::optional<QString> appId) = 0;
    virtual QCoro::Task<> stop(CaptureStore::StopReason reason) = 0;
    /// The user keeps a recording whose call ended.
    virtual void setOnKeepRecording(std::function<void()> callback) = 0;
};

/// Notices calls once a second, offers to record them on the call card (or
/// records without asking), keeps a call's recording in step with the call
/// until it ends, and writes what it senses and decides into the meetings
/// log. Main thread only; owned by the root object for the life of the app.
class MeetingDetector : public QObject {
    Q_OBJECT
    Q_PROPERTY(Watch watch READ watch NOTIFY watchChanged)
    Q_PROPERTY(bool accessibilityOn READ accessibilityOn NOTIFY accessibilityOnChanged)
    Q_PROPERTY(bool hasOffer READ hasOffer NOTIFY offerChanged)
public:
    enum class Watch { watching, off, signedOut, noMicrophone };
    Q_ENUM(Watch)

    struct Deps {
        Platform::Clock *clock = nullptr; ///< `now` (uptime) and the loop's sleeps
        MeetingLog *log = nullptr;
        MeetingSenses *senses = nullptr; ///< none: nothing is sensed
        CallPromptController::Deps prompt;

        /// Every pointer and callback above, the card's included, by name.
        Hooks hooks() const;
    };

    /// The call settings read each tick.
    struct CallSettings {
        bool noticeCalls = true;
        bool recordWithoutAsking = false;
        bool stopWhenCallEnds = true;
    };
    /// Where the detector reads the sign-in state and the settings, and
    /// records through.
    struct Inputs {
        std::function<bool()> signedIn;
        std::function<CallSettings()> settings;
        MeetingCapture *capture = nullptr;

        Hooks hooks() const;
    };

    explicit MeetingDetector(Deps deps, QObject *parent = nullptr);
    /// Built whole: bound to the app's settings, session and capture store
    /// (see bind()).
    MeetingDetector(Deps deps, Settings *settings, SessionStore *session, CaptureStore *capture,
                    QObject *parent = nullptr);
    ~MeetingDetector() override;

    void bind(Settings *settings, SessionStore *session, CaptureStore *capture);
    void bind(Inputs inputs);
    /// Starts the loop: a tick, then a second of sleep after it ends. Once.
    void start();

    /// The seams the detector was built and bound with, by name
    /// ("Deps.senses", "Inputs.capture", ...).
    Hooks hooks() const;
    Watch watch() const { return m_watch; }
    bool accessibilityOn() const { return m_accessibilityOn; }
    std::optional<MeetingCandidate> call() const { return m_call; }
    std::optional<MeetingCandidate> offer() const { return m_offer; }
    bool hasOffer() const { return m_offer.has_value(); }
    std::optional<MeetingCandidate> recordingCall() const { return m_recordingCall; }
    CallPromptController &prompt() { return *m_prompt; }
    const CallPromptPolicy &policy() const { return m_policy; }
    const CallEndWatch &endWatch() const { return m_endWatch; }
    /// Ticks run so far.
    int ticks() const { return m_ticks; }

    /// The menu's status line; `clock` is the recording's length as text.
    QString statusLine(const QString &clock, bool paused) const;

    /// Records a call; `asked` when the user asked (the card's Record, the
    /// menu's offer). Nothing at all while a recording runs or before bind().
    void record(const MeetingCandidate &candidate, bool asked);
    /// Shows a card for a sample call.
    void showTestPrompt();

    static QString name(Watch watch);

signals:
    void watchChanged();
    void accessibilityOnChanged();
    void callChanged();
    void offerChanged();
    void recordingCallChanged();
    /// One tick has run to its end.
    void ticked();

private:
    struct SenseRequest {
        MeetingSenses::Running running;
        bool probe = false;
        double now = 0;
    };
    QCoro::Task<> tick();
    /// The tick up to sensing; none when this tick senses nothing.
    std::optional<SenseRequest> beginTick();
    QFuture<MeetingSnapshot> sense(MeetingSenses *senses, const SenseRequest &request);
    void finishTick(const MeetingSnapshot &snapshot, double now);
    void syncRecording(const std::optional<MeetingCandidate> &candidate, const MeetingSnapshot *snapshot, bool stops,
                       double now);
    void dismiss(const MeetingCandidate &candidate);
    void timedOut(const MeetingCandidate &candidate);
    void stopAutoRecording(const MeetingCandidate &candidate);
    void kept();
    void logSensed(const MeetingSnapshot &snapshot, double now);
    void logDecision(const std::optional<MeetingCandidate> &candidate, const CallPromptPolicy::Decision &decision);
    void write(const QString &line);
    double now() const;
    void clearWatch();

    void setWatch(Watch watch);
    void setAccessibilityOn(bool on);
    void setCall(std::optional<MeetingCandidate> call);
    void setOffer(std::optional<MeetingCandidate> offer);
    void setRecordingCall(std::optional<MeetingCandidate> call);

    Deps m_deps;
    Inputs m_inputs;
    std::unique_ptr<MeetingCapture> m_ownCapture;

    Watch m_watch = Watch::signedOut;
    std::optional<MeetingCandidate> m_call;
    std::optional<MeetingCandidate> m_offer;
    std::optional<MeetingCandidate> m_recordingCall;
    bool m_accessibilityOn = false;
    std::unique_ptr<CallPromptController> m_prompt;
    MeetingResolver m_resolver;
    MeetingSessionTracker m_tracker;
    CallPromptPolicy m_policy;
    CallEndWatch m_endWatch;
    TaskHandle m_loop;
    double m_lastProbeAt = -std::numeric_limits<double>::infinity();
    QString m_lastLogged;
    QString m_lastSensed;
    double m_lastSensedAt = -std::numeric_limits<double>::infinity();
    bool m_wasRecording = false;
    int m_ticks = 0;
    /// The one thread snapshots are read on, kept between ticks (a pool
    /// thread made afresh each second costs more than the reading). Last, so
    /// it is gone, its reading done, before the rest.
    std::unique_ptr<QThreadPool> m_worker;
};

} // namespace Velto
