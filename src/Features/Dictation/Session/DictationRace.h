#pragma once

#include "Backend/APIClient.h"
#include "Core/Wiring/Hooks.h"
#include "Features/Dictation/Cloud/SttRace.h"
#include "Features/Dictation/Session/RaceWatcher.h"
#include "Features/Dictation/Session/SessionOwner.h"
#include "Features/Dictation/Session/SessionRecord.h"

#include <QtCore/QDateTime>
#include <QtCore/QFuture>
#include <QtCore/QObject>

#include <memory>
#include <optional>

namespace Velto {

class DictationLog;
class DictationFormatting;

class DictationDictionary;

namespace Platform {
class Clock;
}

/// The race between the session's stream and a second hearing of its
/// audio: the race record from key-up, the watch and its triggers, the
/// second hearing's request with its back-off, and the settling of the race
/// the cloud final waits on. Main thread only.
class DictationRace : public QObject, public RaceWatcher {
    Q_OBJECT
public:
    using SessionPtr = std::shared_ptr<SessionRecord>;

    /// Whose words a session used: the stream's or the second hearing's.
    enum class Winner { assembly, deepgram };
    /// The race's answer: the stream's result (none when it has none), or
    /// the second hearing's text.
    struct Raced {
        std::optional<Winner> winner; ///< none: nobody won in time
        std::optional<CloudResult> assembly;
        QString deepgram;
        bool isDeepgram() const { return winner == Winner::deepgram; }
    };

    /// What the stage is built on. Pointers must outlive it.
    struct Deps {
        Platform::Clock *clock = nullptr;
        /// Where the second hearing is asked.
        APIClient api;
        /// The terms sent with the second hearing; none: only the screen's.
        DictationDictionary *dictionary = nullptr;
        /// Decides on and runs the watch; none: this stage's own.
        RaceWatcher *watcher = nullptr;

        Hooks hooks() const;
    };

    DictationRace(Deps deps, const SessionView &view, const SessionRules &rules, const DictationFormatting &formatting,
                  DictationLog &log, QObject *parent = nullptr);
    ~DictationRace() override;

    Hooks hooks() const { return m_deps.hooks(); }

    static QString winnerName(Winner winner);

    /// Creates the session's race record, fills in the cloud result when
    /// `cloud` answers and starts the watch when a race is allowed.
    void start(const SessionPtr &session, QFuture<std::optional<CloudResult>> cloud);
    /// Whether a second hearing may race the session's stream: it takes
    /// the cloud pass, keeps its audio, no back-off runs and the account is
    /// not on-device only.
    bool allowed(const SessionRecord &session) const override;
    /// The watch from key-up: polls the stream every 20 ms and asks the
    /// second hearing once when the stream looks unlikely to deliver.
    QCoro::Task<> watch(SessionPtr session, std::shared_ptr<RaceState> race, bool recentFailure) override;
    /// Asks the second hearing, once per session.
    void fireSecondHearing(const SessionPtr &session, const std::shared_ptr<RaceState> &race, SttRace::Trigger trigger);
    /// The session's audio heard again by the service; none on any failure.
    QCoro::Task<std::optional<QString>> transcribe(SessionPtr session, CancelToken cancel = {});
    /// Waits for the race to settle (`waitMs` after key-up, none: while the
    /// stream still works) and sets the session's race facts.
    QCoro::Task<Raced> result(SessionPtr session, std::optional<int> waitMs, qint64 draftWords);

    /// A final whose text is not blank.
    static bool isFinal(const std::optional<CloudResult> &result);
    /// Whether the stream's result may be used against a draft of `draftWords`.
    static bool usableAssembly(const RaceState &race, qint64 draftWords);
    /// The race facts sent with the polish and written into the trace.
    static SttInfo raceInfo(const RaceState &race, std::optional<Winner> winner);
    /// A cloud failure less than 900 s before `now`.
    static bool recentFailure(const std::optional<QDateTime> &failedAt, const QDateTime &now);

    /// Until when the second hearing rests after the service failed it.
    std::optional<QDateTime> transcribeOffUntil() const { return m_transcribeOffUntil; }
    void setTranscribeOffUntil(std::optional<QDateTime> until) { m_transcribeOffUntil = std::move(until); }
    /// When a stream last failed (written by the finishing stages).
    std::optional<QDateTime> lastAssemblyFailureAt() const { return m_lastAssemblyFailureAt; }
    void setLastAssemblyFailureAt(std::optional<QDateTime> at) { m_lastAssemblyFailureAt = std::move(at); }

    static constexpr int racePollMs = 20;
    static constexpr int raceGiveUpMs = 5000;
    static constexpr int noBeginMs = 800;
    static constexpr int lagLimitMs = 1500;
    static constexpr int slowFinalMs = 1200;
    static constexpr int deepgramMarginMs = 150;
    static constexpr int secondHearingWaitMs = 2500;
    static constexpr int transcribeOffS = 600;
    static constexpr int audioWaitMs = 800;
    static constexpr int keytermsSent = 50;

private:
    static QCoro::Task<> collect(QPointer<DictationRace> self, SessionPtr session, std::shared_ptr<RaceState> race,
                                 QFuture<std::optional<CloudResult>> cloud, CancelToken cancel);
    bool live(const SessionPtr &session) const { return m_view.currentSession() == session; }

    Deps m_deps;
    const SessionView &m_view;
    const SessionRules &m_rules;
    const DictationFormatting &m_formatting;
    DictationLog &m_log;
    std::optional<QDateTime> m_transcribeOffUntil;
    std::optional<QDateTime> m_lastAssemblyFailureAt;
};

} // namespace Velto
