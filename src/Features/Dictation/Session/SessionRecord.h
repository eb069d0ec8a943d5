#pragma once

#include "Core/Async/Tasks.h"
#include "Models/Dictation/DictationModes.h"
#include "Features/Dictation/Foundation/DictationPipeline.h"
#include "Features/Dictation/Foundation/DictationPlan.h"
#include "Features/Dictation/Format/Polish.h"
#include "Features/Dictation/Insert/RichPaste.h"
#include "Models/Dictation/DictationLanguages.h"
#include "Features/Dictation/Records/DictationTrace.h"
#include "Features/Dictation/Session/SttTokenCache.h"
#include "Platform/Audio/InputDevice.h"

#include <QtCore/QDateTime>
#include <QtCore/QFuture>

#include <optional>
#include <vector>

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

#include "Features/Dictation/Cloud/SttRace.h"

namespace Velto {

namespace Cloud {
class CloudStream;
}

/// The race between the session's stream and a second hearing; one per
/// session, made at key-up and filled in by the finishing stages too.
struct RaceState {
    std::optional<CloudResult> assembly;
    bool assemblyDone = false;
    bool assemblyComplete = false;
    /// The stream's words are its formatted finals (not words it only gave
    /// as it heard them: lower case, no stops).
    bool assemblyFormatted = true;
    std::optional<qint64> assemblyAt; ///< ms after key-up
    std::optional<QString> deepgram;
    bool deepgramDone = false;
    std::optional<qint64> deepgramAt;
    std::optional<SttRace::Trigger> trigger;
    std::optional<qint64> firedAt;
    bool watching = false;
};

/// The polish started while the user still speaks: each committed turn,
/// then once the whole drained text.
struct Speculation {
    struct Turn {
        QString raw; ///< as the stream committed it
        QFuture<std::optional<PolishResult>> task;
    };
    QList<Turn> turns;
    bool turnsBroken = false;
    std::optional<QString> formatted;
    QFuture<std::optional<PolishResult>> task; ///< the whole text; set at most once
    /// Ends every piece at once, its requests aborted: cancelled when the
    /// polish stage has decided (the session's end cancels them too).
    CancelSource stop;
};

/// What the output rules chose for a session's destination.
struct OutputPick {
    std::optional<QString> rule; ///< the matching rule's key; none: the defaults
    bool polished = false;
    /// The letters for the destination; none: the writing setting.
    std::optional<DictationLanguages::Writing> writing;
    /// The letters came from a rule (Hindi is then heard without the setting).
    bool lettersFromRule = false;
    bool operator==(const OutputPick &) const = default;
};

/// One dictation, from the press that prepared it to its conclusion. Held
/// by the controller (until the next press replaces it) and by its own
/// tasks; main thread only. Every task compares the controller's session
/// with its own by identity after each wait, so a late answer never lands
/// in a newer session.
class SessionRecord {
public:
    SessionRecord(qint64 id, QString clientKey, QDateTime downAt)
        : id(id), clientKey(std::move(clientKey)), downAt(std::move(downAt))
    {
    }
    SessionRecord(const SessionRecord &) = delete;
    SessionRecord &operator=(const SessionRecord &) = delete;

    const qint64 id;
    const QString clientKey; ///< "session <clientKey> ..." in the log
    const QDateTime downAt;
    std::optional<QDateTime> listeningAt;
    std::optional<QDateTime> keyUpAt;
    std::optional<FocusTarget> target;
    std::optional<OutputPick> output;
    DictationMode mode = DictationMode::seeded().first();
    DictationSurface surface = DictationSurface::plain;
    QStringList screenTerms;
    bool locked = false;
    bool touched = false;

    /// The speech token for this press: a held one or a request; invalid
    /// when the session takes no cloud pass.
    QFuture<std::optional<SttTokenCache::Held>> tokenTask;
    TaskHandle tokenRequest;
    bool cloudUp = false;
    bool cloudStarted = false;
    std::optional<CloudFailure> cloudOff;

    QString liveText;
    std::optional<QString> lastCommand;
    std::optional<QDateTime> lastSpeechAt;
    bool spoke = false;
    /// The microphone is open and the on-device draft has started (its
    /// models loaded); until then the island says it is warming up, and
    /// what the microphone hears meanwhile waits for the draft.
    bool warm = false;
    std::optional<DraftResult> draft;
    std::optional<QString> heard;
    std::optional<QString> typed;
    QList<CaptureRecord> captures;
    int shots = 0;
    bool captureDenied = false;
    std::optional<QString> folder;
    bool concluded = false;
    std::vector<TaskHandle> tasks;
    bool tasksCancelled = false; ///< cancelTasks ran: the session's work is over
    TraceTimings timings;
    TraceText texts;
    std::optional<Platform::InputDevice> input;

    // The cloud pass.
    std::shared_ptr<Cloud::CloudStream> cloud;
    std::shared_ptr<RaceState> race;
    std::shared_ptr<Speculation> speculation;
    /// "send" said alone is a word in this session (set only by the send rule).
    bool sendIsWord = false;
    // ---- landing ----
    std::optional<DictationPath> path;
    std::optional<InsertMethod> landed;
    std::optional<bool> insertVerified;
    std::optional<QDateTime> landedAt;
    std::optional<RichPaste> rich;
    bool traced = false;
    /// The session's text may carry markup (rendered for its surface).
    bool markup = false;
    /// The words as said offered on the receipt; the trace waits while set.
    std::optional<QString> asSaid;
    // ---- polish stage ----
    /// The clean-up used for the typed words, and whether the early one
    /// stood for it ("hit", "miss" or "none").
    std::optional<PolishResult> polish;
    std::optional<QString> polishSpeculative;

    // ---- race, cloud final and correction ----
    /// The session's audio for a second hearing (cloud pass only).
    std::shared_ptr<SessionAudio> audio;
    /// The race facts, set when the race is settled.
    std::optional<SttInfo> stt;
    bool cloudComplete = false;
    qint64 cloudTurns = 0;
    /// The correction's decision in its log form.
    std::optional<QString> reconcile;
    // ---- end of race, cloud final and correction ----

    /// Milliseconds since listening began (since key-down before that).
    qint64 elapsedMs(const QDateTime &now) const { return (listeningAt ? *listeningAt : downAt).msecsTo(now); }
    /// Milliseconds since key-up (since key-down before that).
    qint64 sinceKeyUpMs(const QDateTime &now) const { return (keyUpAt ? *keyUpAt : downAt).msecsTo(now); }

    /// Cancels every task of the session and its token request.
    void cancelTasks()
    {
        tasksCancelled = true;
        std::vector<TaskHandle> ending;
        ending.swap(tasks);
        for (auto &task : ending)
            task.cancel();
        tokenRequest.cancel();
    }

    /// A token cancelled with the session's tasks (at once when they already
    /// were): work awaited on the session's behalf, such as a request, is
    /// aborted when the session concludes or a newer press replaces it.
    CancelToken cancellation()
    {
        TaskHandle handle{CancelSource()};
        const CancelToken token = handle.token();
        if (tasksCancelled)
            handle.cancel();
        else
            tasks.push_back(std::move(handle));
        return token;
    }
};

} // namespace Velto
